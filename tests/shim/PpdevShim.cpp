// SPDX-License-Identifier: GPL-2.0-or-later
// A stand-in for the ppdev driver at the system-call boundary, preloaded
// into the real program: /dev/parport* opens a descriptor of its own, and
// every open, ioctl and close on it goes to the log named by
// TALVERNO_SHIM_LOG with the monotonic time in nanoseconds. With
// TALVERNO_SHIM_OPEN_ERRNO set, opening a port fails with that error.
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <stdarg.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int fakeFd = -1;
pid_t opener = -1;  // a child forked by a library (D-Bus, for one) closes its copies: not ours to log

bool ours(int fd) { return fd == fakeFd && fd >= 0 && getpid() == opener; }

long long nowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

void logLine(const char* format, ...) {
  const char* path = std::getenv("TALVERNO_SHIM_LOG");
  if (!path) return;
  char line[256];
  int n = std::snprintf(line, sizeof line, "%lld ", nowNs());
  va_list args;
  va_start(args, format);
  n += std::vsnprintf(line + n, sizeof line - static_cast<std::size_t>(n), format, args);
  va_end(args);
  line[n++] = '\n';
  using OpenFn = int (*)(const char*, int, ...);
  static OpenFn realOpen = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, "open"));
  const int fd = realOpen(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  if (write(fd, line, static_cast<std::size_t>(n)) < 0) {
    // The test sees a short log and fails there.
  }
  close(fd);
}

int openPort(const char* path, int flags, mode_t mode, int (*realOpen)(const char*, int, ...)) {
  if (std::strncmp(path, "/dev/parport", 12) != 0) return realOpen(path, flags, mode);
  if (const char* e = std::getenv("TALVERNO_SHIM_OPEN_ERRNO")) {
    logLine("open %s refused", path);
    errno = std::atoi(e);
    return -1;
  }
  fakeFd = realOpen("/dev/null", O_RDWR | O_CLOEXEC, 0);
  opener = getpid();
  logLine("open %s", path);
  return fakeFd;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  using OpenFn = int (*)(const char*, int, ...);
  static OpenFn realOpen = reinterpret_cast<OpenFn>(dlsym(RTLD_NEXT, "open"));
  mode_t mode = 0;
  if (flags & O_CREAT) {
    va_list args;
    va_start(args, flags);
    mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
  }
  return openPort(path, flags, mode, realOpen);
}

// The same call under its large-file name.
int open64(const char* path, int flags, ...) __attribute__((alias("open")));

int ioctl(int fd, unsigned long request, ...) {
  va_list args;
  va_start(args, request);
  void* arg = va_arg(args, void*);
  va_end(args);
  if (!ours(fd)) {
    using IoctlFn = int (*)(int, unsigned long, void*);
    static IoctlFn realIoctl = reinterpret_cast<IoctlFn>(dlsym(RTLD_NEXT, "ioctl"));
    return realIoctl(fd, request, arg);
  }
  if (request == PPEXCL)
    logLine("PPEXCL");
  else if (request == PPCLAIM)
    logLine("PPCLAIM");
  else if (request == PPRELEASE)
    logLine("PPRELEASE");
  else if (request == PPDATADIR)
    logLine("PPDATADIR %d", *static_cast<int*>(arg));
  else if (request == PPWDATA)
    logLine("PPWDATA %d", *static_cast<unsigned char*>(arg));
  else if (request == PPRSTATUS) {
    // The status register as TALVERNO_SHIM_STATUS gives it (decimal), 0 without it.
    const char* status = getenv("TALVERNO_SHIM_STATUS");
    *static_cast<unsigned char*>(arg) = static_cast<unsigned char>(status ? atoi(status) : 0);
    logLine("PPRSTATUS");
  } else
    logLine("ioctl %lu", request);
  return 0;
}

int close(int fd) {
  using CloseFn = int (*)(int);
  static CloseFn realClose = reinterpret_cast<CloseFn>(dlsym(RTLD_NEXT, "close"));
  if (ours(fd)) {
    logLine("close");
    fakeFd = -1;
  }
  return realClose(fd);
}

}  // extern "C"
