// SPDX-License-Identifier: GPL-2.0-or-later
#include "config/ProgramFiles.hpp"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "config/AtomicFile.hpp"
#include "config/BoundedFile.hpp"
#include "config/WorkDirectory.hpp"
#include "console/Cp437.hpp"
#include "console/Failure.hpp"

namespace talverno {
namespace fs = std::filesystem;

namespace {

// Stores, lists and reloads typed programs as small text files, one per name, in a subfolder of
// the work directory. Names and lines are CP437 in memory and are converted from and to the disk's
// form on the way. Loading and saving both find the file through configPath, so a save lands on
// the file that a load of the same name reads. A failed listing throws, while loading and saving
// hand the reason back as text.
constexpr std::size_t kMostProgramBytes = 4096;  // a typed line is at most 255 characters

bool hasTxtExtension(const std::string& name) {
  // A bare ".txt" has no name before its extension and is left out; "a.txt" is the shortest that
  // passes.
  if (name.size() <= 4) return false;
  std::string ext = name.substr(name.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".txt";
}

}  // namespace

fs::path programFolder(const fs::path& workDir) { return workDir / "programmi"; }

std::vector<std::string> listPrograms(const fs::path& workDir) {
  std::vector<std::string> names;
  const fs::path folder = programFolder(workDir);
  std::error_code ec;
  // symlink_status does not follow links, so a link to a folder gives an empty list, as a missing
  // folder does.
  if (fs::symlink_status(folder, ec).type() != fs::file_type::directory) return names;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code fileEc;
    // The entry has its own error code: one that cannot be examined is skipped without ending the
    // loop or reaching the throw below.
    if (!it->is_regular_file(fileEc)) continue;
    const std::string name = it->path().filename().string();
    if (hasTxtExtension(name)) names.push_back(console::cp437FromFileName(name.substr(0, name.size() - 4)));
  }
  if (ec) throw console::RuntimeFailure("cannot list " + folder.string() + ": " + ec.message());
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> readProgram(const fs::path& workDir, const std::string& name, std::string& failure) {
  failure.clear();
  const fs::path folder = programFolder(workDir);
  std::error_code ec;
  if (fs::symlink_status(folder, ec).type() != fs::file_type::directory) return std::nullopt;
  const BoundedRead read =
      tryReadBoundedFile(configPath(folder, name + ".txt"), kMostProgramBytes, "a program", FileLinks::Refuse, true);
  failure = read.failure;
  // An absent file and an unreadable one both end here; the caller tells them apart by `failure`.
  if (!read.bytes) return std::nullopt;
  // The first line, without its end.
  std::string line = read.bytes->substr(0, read.bytes->find_first_of("\r\n"));
  return console::cp437(line);
}

std::string saveProgram(const fs::path& workDir, const std::string& name, const std::string& line) {
  const fs::path folder = programFolder(workDir);
  std::error_code ec;
  // A folder that exists already is no error here, so first and later saves take the same path.
  fs::create_directory(folder, ec);
  if (ec) return "cannot make the folder " + folder.string() + ": " + ec.message();
  if (fs::symlink_status(folder, ec).type() != fs::file_type::directory) return folder.string() + " is not a folder";
  return saveFileAtomically(configPath(folder, name + ".txt"), console::utf8FromCp437(line) + "\n");
}

}  // namespace talverno
