/*
 * Holds a mutex as an exclusive flock on an open lock file, whose descriptor the object owns until
 * its destructor closes it.
 */
#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace qrv::platform {

std::string NamedMutex::lockFileName(std::string_view name) {
  static const char kHex[] = "0123456789abcdef";
  std::string out = "mutex-";
  // Two digits per byte: "aZ" gives mutex-615a.lock.
  for (char c : name) {
    auto u = static_cast<unsigned char>(c);
    out += kHex[u >> 4];
    out += kHex[u & 15];
  }
  return out + ".lock";
}

NamedMutex::Result NamedMutex::acquire(const std::string& machineDir, std::string_view name,
                                       std::unique_ptr<NamedMutex>& out) {
  out.reset();
  if (name.empty() || name.size() > kMaxNameBytes) return Result::failed;
  std::string path = machineDir + "/" + lockFileName(name);
  // O_CLOEXEC keeps a program started by exec from inheriting the descriptor and with it the lock.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Result::failed;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // Saved first, since close may change errno.
    int err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? Result::alreadyHeld : Result::failed;
  }
  out.reset(new NamedMutex(fd));
  return Result::acquired;
}

NamedMutex::~NamedMutex() { ::close(fd_); }

}  // namespace qrv::platform
