// SPDX-License-Identifier: GPL-2.0-or-later
#include "config/WorkDirectory.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <system_error>

#include "console/Cp437.hpp"
#include "console/Failure.hpp"
#include "console/NumberText.hpp"

namespace talverno {
namespace fs = std::filesystem;

namespace {

// Lists the configuration files of a folder, lays them out for an 80-column screen and resolves
// typed names to paths. Names are compared and shown in CP437, and case is ignored by folding both
// sides. Listing and free space throw on failure; listingLines catches that and shows a message
// instead, and the other functions treat an unreadable folder as one without entries.
std::string folded(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

std::vector<std::string> listConfigFiles(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fileEc;
    if (!it->is_regular_file(fileEc)) continue;
    std::string name = it->path().filename().string();
    if (name.size() > 4 && folded(name.substr(name.size() - 4)) == ".tav")
      names.push_back(console::cp437FromFileName(name));
  }
  // An error in opening or advancing the iterator ends the loop and is still in `ec` here, so a
  // partial list is not returned as complete.
  if (ec) throw console::RuntimeFailure("cannot list " + dir.string() + ": " + ec.message());
  std::sort(names.begin(), names.end());
  return names;
}

double freeBytes(const fs::path& dir) {
  std::error_code ec;
  auto info = fs::space(dir, ec);
  if (ec) throw console::RuntimeFailure("cannot read the free space of " + dir.string());
  // `available` is the space an unprivileged process may use, which can be less than what is free.
  return static_cast<double>(info.available);
}

std::vector<std::string> listingLines(const fs::path& dir) {
  std::vector<std::string> lines;
  lines.push_back(console::cp437FromFileName(dir.string()));
  // A folder that cannot be read is said in the listing rather than sending
  // the user from error screen to error screen.
  std::vector<std::string> names;
  double free = 0;
  try {
    // The names are stored before the space is asked for: if only the second call fails, the files
    // are still listed, with 0 bytes free.
    names = listConfigFiles(dir);
    free = freeBytes(dir);
  } catch (const console::RuntimeFailure&) {
    lines.push_back(console::cp437("Impossibile leggere la cartella di lavoro"));
  }
  std::string line;
  for (const std::string& name : names) {
    // Without a dot rfind gives npos; min turns that into the length, so the extension comes out
    // empty and substr does not throw.
    const std::size_t dot = std::min(name.rfind('.'), name.size());
    std::string base = name.substr(0, dot), ext = name.substr(dot);
    // Taking the larger size pads but never cuts: "AB.tav" becomes 8 + 4 + 6 = 18 columns, and a
    // longer name widens its entry.
    base.resize(std::max<std::size_t>(base.size(), 8), ' ');
    ext.resize(std::max<std::size_t>(ext.size(), 4), ' ');
    std::string entry = base + ext + std::string(6, ' ');
    // Four entries of 18 fill 72 columns and a fifth would reach 90, so it starts a new line. The
    // empty test keeps an overlong first entry from pushing out a blank line.
    if (!line.empty() && line.size() + entry.size() > 80) {
      lines.push_back(line);
      line.clear();
    }
    line += entry;
  }
  if (!line.empty()) lines.push_back(line);
  lines.push_back(console::screenNumber(free, console::Precision::Double) + "Bytes free");
  return lines;
}

bool acceptableName(const std::string& name) {
  if (name.empty() || name.size() > 8 || name == "." || name == "..") return false;
  return std::none_of(name.begin(), name.end(), [](char c) {
    // Where char is signed, CP437 letters above 127 are negative and would fail the `< 32` test
    // without this cast.
    auto u = static_cast<unsigned char>(c);
    return u < 32 || u == 127 || c == '/' || c == '"';  // a quote would end the name's text item in the file
  });
}

void removeStaleSaves(const fs::path& dir) {
  // Each folder gets a fresh error code, so a missing programs folder just ends its own pass.
  for (const fs::path& folder : {dir, dir / "programmi"}) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code fileEc;
      if (it->path().filename().string().rfind(".talverno-save-", 0) != 0 || !it->is_regular_file(fileEc)) continue;
      // A leftover that cannot be removed now is tried again at the next start.
      fs::remove(it->path(), fileEc);
    }
  }
}

fs::path configPath(const fs::path& dir, const std::string& cp437Name) {
  fs::path exact = dir / console::utf8FromCp437(cp437Name);
  std::error_code ec;
  // The exact name goes first, so on a case-sensitive file system "A.tav" and "a.tav" both stay
  // reachable.
  if (fs::exists(exact, ec)) return exact;
  const std::string want = folded(cp437Name);
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (folded(console::cp437FromFileName(name)) == want) return it->path();
  }
  // With no match a save creates the file in the case typed.
  return exact;
}

}  // namespace talverno
