// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The texts the user reads, in the language chosen at start-up. Italian is
// the program's own language: the texts in the code are the Italian ones
// (UTF-8), and a catalogue translates them (gettext, domain "talverno").
// Nothing is translated until the platform binds a catalogue.
#include <string>
#include <string_view>

namespace talverno::console {

inline constexpr const char* kTextDomain = "talverno";

// Marks a text for the catalogue where it is not translated at once (a
// table of texts, a list of help lines): the gettext idiom.
[[gnu::format_arg(1)]] constexpr const char* N_(const char* italian) { return italian; }

// The same for a text that needs a context to be told apart (a one-letter
// answer): the gettext idiom for pgettext_noop.
constexpr const char* NC_(const char* /*context*/, const char* italian) { return italian; }

// The text in the language chosen, or `italian` itself.
[[gnu::format_arg(1)]] const char* tr(const char* italian);
// The same as the screen's CP437 bytes.
std::string trCp437(std::string_view italian);
// The letter that answers as `italian` does in the language chosen (the
// catalogue's "answer key" context), or `italian` itself.
std::string trAnswerKey(std::string_view italian);
// A label the configuration file holds (CP437): its translation in CP437
// where the catalogue has one, else the label's bytes as they are.
std::string trStored(const std::string& label);
// A translated printf format, filled in.
[[gnu::format(printf, 1, 2)]] std::string trf(const char* italianFormat, ...);
// A count of steps with its noun: "1 passo", "12 passi".
std::string stepsText(long steps);

}  // namespace talverno::console
