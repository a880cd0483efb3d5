# Writes OUT, a C++ file holding each of the UTF-8 text files in FILES (a
# |-separated list) under its file name without the folder, for helpTextFile().
string(REPLACE "|" ";" FILES "${FILES}")
set(body "")
foreach(file ${FILES})
  get_filename_component(name "${file}" NAME)
  file(READ "${file}" text)
  string(APPEND body "      {\"${name}\", R\"talverno(${text})talverno\"},\n")
endforeach()
file(WRITE "${OUT}" "// Generated from src/screens/help/*.txt by cmake/EmbedTexts.cmake: do not edit.
#include <string_view>
#include <utility>

#include \"screens/flow/HelpTexts.hpp\"

namespace talverno {

std::string_view helpTextFile(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kFiles[] = {
${body}  };
  for (const auto& [file, text] : kFiles)
    if (file == name) return text;
  return {};
}

}  // namespace talverno
")
