// SPDX-License-Identifier: GPL-2.0-or-later
// The first-run set-up: the work directory and the default prova.tav.
#include <filesystem>
#include <system_error>

#include "config/ConfigFile.hpp"
#include "console/ExitStatus.hpp"
#include "console/Failure.hpp"
#include "session/Screens.hpp"
#include "session/Session.hpp"

namespace talverno {

void firstRunSetUp(Session& s) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::exists(s.workDir, ec)) return;  // a later run
  bool made = false;                      // whether this set-up made the folder
  try {
    fs::create_directories(s.workDir);
    made = true;
    if (s.workDirectoryMade) s.workDirectoryMade();
    s.config.fileName = "prova.tav";
    MachineConfig defaults = ConfigFile::defaultRecord();
    ConfigFile::write(s.workDir / "prova.tav", defaults);
  } catch (const std::exception& e) {
    // The folder this set-up made goes again, so that the next start is a
    // first run once more and tries again.
    std::error_code removeEc;
    if (made) fs::remove_all(s.workDir, removeEc);
    s.fatalMessage = "talverno: cannot set up the work directory " + s.workDir.string() + ": " + e.what() +
                     "\nCheck that its parent folder is writable, or set TALVERNO_HOME to a writable folder.";
    if (removeEc)
      s.fatalMessage += "\nThe half-made folder could not be removed (" + removeEc.message() + "): remove it by hand.";
    throw console::ProgramEnd{exitCode(ExitStatus::FirstRunFailed)};
  }
}

}  // namespace talverno
