// SPDX-License-Identifier: GPL-2.0-or-later
// The first-run set-up: the work directory and the default prova.tav.
#include <filesystem>
#include <random>
#include <system_error>

#include "config/ConfigFile.hpp"
#include "console/ExitStatus.hpp"
#include "console/Failure.hpp"
#include "session/Screens.hpp"
#include "session/Session.hpp"

namespace talverno {

namespace {

void lock(Session& s, const std::filesystem::path& folder) {
  if (s.lockWorkDirectory) s.lockWorkDirectory(folder);
}

}  // namespace

void firstRunSetUp(Session& s) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists(s.workDir, ec)) {  // a later run, or another first start that came first
    lock(s, s.workDir);
    return;
  }
  // The folder is made and locked under a name of its own beside its place,
  // set up there, and renamed into place whole: a start that finds the work
  // directory finds it set up and locked, and of two first starts only one
  // rename lands (the other finds the place taken by a folder that is not
  // empty, and is refused by its lock).
  fs::path target = s.workDir;
  if (target.filename().empty()) target = target.parent_path();
  const fs::path parent = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  fs::path building;
  try {
    fs::create_directories(parent);
    std::random_device random;
    do building = parent / (".talverno-setup-" + target.filename().string() + "-" + std::to_string(random()));
    while (!fs::create_directory(building));
    lock(s, building);
    MachineConfig defaults = ConfigFile::defaultRecord();
    ConfigFile::write(building / "prova.tav", defaults);
    fs::rename(building, target, ec);
    if (ec && (ec == std::errc::directory_not_empty || ec == std::errc::file_exists)) {
      fs::remove_all(building);
      lock(s, target);  // another first start set it up: refused while that one runs
      return;
    }
    if (ec) throw fs::filesystem_error("cannot put the new folder in place", building, target, ec);
    s.config.fileName = "prova.tav";
  } catch (const std::exception& e) {
    // The half-made folder goes again, so that the next start is a first run
    // once more and tries again.
    std::error_code removeEc;
    if (!building.empty()) fs::remove_all(building, removeEc);
    std::string why = "talverno: cannot set up the work directory " + s.workDir.string() + ": " + e.what() +
                      "\nCheck that its parent folder is writable, or set TALVERNO_HOME to a writable folder.";
    if (removeEc)
      why += "\nThe half-made folder " + building.string() + " could not be removed (" + removeEc.message() +
             "): remove it by hand.";
    throw console::ProgramEnd{exitCode(ExitStatus::FirstRunFailed), why};
  }
}

}  // namespace talverno
