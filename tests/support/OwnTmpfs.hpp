// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A small tmpfs over a folder, in a user and mount namespace of the calling
// process's own: for a forked child that tests a full disk without root.
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace talverno::testing {

// The exit status a child gives when the machine allows no such namespace.
inline constexpr int kNoOwnMounts = 77;

// Mounts a tmpfs of `size` ("16k") on `folder`; false when this machine
// lets no process make namespaces of its own.
inline bool mountOwnTmpfs(const std::filesystem::path& folder, const std::string& size) {
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
  std::ofstream("/proc/self/setgroups") << "deny";
  std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
  std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
  return mount("none", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
}

}  // namespace talverno::testing
