// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/Language.hpp"

#include <libintl.h>

#include <clocale>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

#include "console/Translate.hpp"

#ifndef TALVERNO_LOCALEDIR
#define TALVERNO_LOCALEDIR "/usr/share/locale"
#endif

namespace talverno::platform {
namespace {

// "en_GB.UTF-8@euro" -> "en".
std::string_view languagePart(std::string_view locale) { return locale.substr(0, locale.find_first_of("_.@")); }

const char* kCatalogue = "en/LC_MESSAGES/talverno.mo";

}  // namespace

std::optional<Language> parseLanguage(std::string_view name) {
  if (name == "it") return Language::Italian;
  if (name == "en") return Language::English;
  return std::nullopt;
}

Language languageFromEnvironment(const std::function<const char*(const char*)>& getenv) {
  auto value = [&](const char* name) -> std::string_view {
    const char* v = getenv(name);
    return v ? v : "";
  };
  for (std::string_view list = value("LANGUAGE"); !list.empty();) {
    const std::size_t colon = list.find(':');
    const std::string_view entry = list.substr(0, colon);
    // As gettext reads it, "C" stops the search: the program's own texts.
    if (entry == "C" || entry == "POSIX") return Language::Italian;
    if (auto language = parseLanguage(languagePart(entry))) return *language;
    list = colon == std::string_view::npos ? std::string_view{} : list.substr(colon + 1);
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const std::string_view locale = value(name);
    if (locale.empty()) continue;
    return parseLanguage(languagePart(locale)).value_or(Language::Italian);
  }
  return Language::Italian;
}

std::filesystem::path localeDirectory() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    // A build tree's, or an install's under any prefix (PREFIX/bin, PREFIX/share/locale).
    for (const auto& dir : {exe.parent_path() / "locale", exe.parent_path().parent_path() / "share" / "locale"})
      if (std::filesystem::is_regular_file(dir / kCatalogue, ec)) return dir;
  }
  return TALVERNO_LOCALEDIR;
}

void useLanguage(Language language, const std::filesystem::path& localeDir) {
  if (language == Language::Italian) return;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(localeDir / kCatalogue, ec))
    throw std::runtime_error("the English catalogue " + (localeDir / kCatalogue).string() +
                             " is missing: reinstall talverno, or run it with --lang=it");
  // Only the messages' locale: numbers stay in the C locale's form. gettext
  // follows LANGUAGE unless that locale is "C", so a UTF-8 C locale is taken
  // where the user's own is not installed.
  const char* locale = std::setlocale(LC_MESSAGES, "");
  if (!locale || std::string_view(locale) == "C" || std::string_view(locale) == "POSIX")
    locale = std::setlocale(LC_MESSAGES, "C.UTF-8");
  if (!locale) throw std::runtime_error("cannot set a locale for messages (not even C.UTF-8): run with --lang=it");
  setenv("LANGUAGE", "en", 1);
  bindtextdomain(console::kTextDomain, localeDir.c_str());
  bind_textdomain_codeset(console::kTextDomain, "UTF-8");
}

}  // namespace talverno::platform
