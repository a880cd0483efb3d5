// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The language of the screens: Italian, the program's own, or English from
// its catalogue. Chosen from --lang, else from the environment as gettext
// reads it (LANGUAGE, then LC_ALL, LC_MESSAGES, LANG).
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace talverno::platform {

enum class Language { Italian, English };

// "it" or "en" (as --lang takes them); nothing for any other text.
std::optional<Language> parseLanguage(std::string_view name);

// The first language the environment names that the program has: each
// entry of LANGUAGE in turn, then the locale of messages (LC_ALL, else
// LC_MESSAGES, else LANG), by its language part ("en_GB.UTF-8" is English).
// Italian when none names one, or LANGUAGE names "C" first. LANGUAGE counts
// even with the "C" locale, so that a machine with no locale but C.UTF-8 can
// speak English.
Language languageFromEnvironment(const std::function<const char*(const char*)>& getenv);

// Where the English catalogue is: beside the program in a build tree
// (locale/en/LC_MESSAGES/talverno.mo), else share/locale beside the
// program's bin folder, else the locale folder of the configured install.
std::filesystem::path localeDirectory();

// Binds the catalogue for `language` (Italian binds none). Throws
// std::runtime_error, in plain English, when the English catalogue is
// missing or the messages locale cannot be set.
void useLanguage(Language language, const std::filesystem::path& localeDir);

}  // namespace talverno::platform
