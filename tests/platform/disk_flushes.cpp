#include "tests/platform/disk_flushes.h"

#include <dlfcn.h>

#include <atomic>

namespace {

std::atomic<uint64_t> flushes{0};

template <class F>
F next(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// The executable's definitions come first in symbol lookup, so SQLite's calls land here
// and go on to the C library's own.
extern "C" int fsync(int fd) {
  static const auto real = next<int (*)(int)>("fsync");
  flushes.fetch_add(1);
  return real(fd);
}

extern "C" int fdatasync(int fd) {
  static const auto real = next<int (*)(int)>("fdatasync");
  flushes.fetch_add(1);
  return real(fd);
}

namespace qrv::platform::testing {

uint64_t diskFlushes() { return flushes.load(); }

}  // namespace qrv::platform::testing
