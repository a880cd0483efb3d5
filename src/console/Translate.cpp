// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/Translate.hpp"

#include <libintl.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "console/Cp437.hpp"

namespace talverno::console {

// Finds the translation of an Italian text in the gettext catalogue and, for the screen, turns it
// into CP437. The lookups lean on gettext returning the very pointer it was given when it has no
// translation.
const char* tr(const char* italian) {
  // The empty text is the catalogue's header there: never looked up.
  return *italian ? dgettext(kTextDomain, italian) : italian;
}

std::string trCp437(std::string_view italian) { return cp437(tr(std::string(italian).c_str())); }

std::string trAnswerKey(std::string_view italian) {
  const std::string id = "answer key\004" + std::string(italian);
  const char* translated = dgettext(kTextDomain, id.c_str());
  // Without a translation the id would come back, context and all, so the bare Italian is
  // returned.
  return translated == id.c_str() ? std::string(italian) : std::string(translated);
}

std::string trStored(const std::string& label) {
  const char* translated = tr(label.c_str());
  // The same pointer means no translation: the label is CP437 already and must not be converted
  // again.
  return translated == label.c_str() ? label : cp437(translated);
}

std::string trf(const char* italianFormat, ...) {
  const char* format = tr(italianFormat);
  va_list args;
  va_start(args, italianFormat);
  va_list again;
  // Measuring uses up the argument list, so the second pass needs its own copy.
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string out;
  if (n > 0) {
    std::vector<char> buffer(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, again);
    out.assign(buffer.data(), static_cast<std::size_t>(n));
  }
  va_end(again);
  return out;
}

std::string stepsText(long steps) {
  return steps == 1 || steps == -1 ? trf("%ld passo", steps) : trf("%ld passi", steps);
}

}  // namespace talverno::console
