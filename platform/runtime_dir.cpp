/*
 * Settles which per-user directory the process uses. A non-empty environment value is used as it
 * stands; otherwise a directory named after the effective user id is made or reused under a
 * temporary base. That fallback is opened once, then judged and narrowed through the open
 * descriptor. ensure() builds on find() and exports the result, so later calls to current() return
 * it.
 */
#include "platform/runtime_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace qrv::platform {

namespace {

constexpr const char* kVariable = "XDG_RUNTIME_DIR";

bool fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

// Why `fd` (opened on `path`) cannot serve as the private directory, or empty when it
// can: it must be ours; group and others lose every right on it.
std::string refusal(int fd, const std::string& path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return "the runtime directory " + path + " cannot be read: " + std::strerror(errno);
  if (st.st_uid != ::geteuid()) return "the runtime directory " + path + " belongs to another user";
  // Only the nine permission bits are compared. 0755 is narrowed, 0500 gets the owner's write
  // right back, and 0700 skips the call.
  if ((st.st_mode & 0777) != 0700 && ::fchmod(fd, 0700) != 0) {
    return "the runtime directory " + path + " cannot be made private: " + std::strerror(errno);
  }
  return {};
}

// Takes `path` as the private directory; a link or anything but a directory is refused.
bool take(const std::string& path, std::string* why) {
  // The flags make the open itself refuse a link or a plain file, and working on the descriptor
  // keeps the later checks on the directory that was opened, even if the path is replaced
  // meanwhile.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const bool notDir = errno == ELOOP || errno == ENOTDIR;
    return fail(why, "the runtime directory " + path + " cannot be used: " +
                         (notDir ? std::string("it is not a directory") : std::string(std::strerror(errno))));
  }
  const std::string no = refusal(fd, path);
  ::close(fd);
  return no.empty() || fail(why, no);
}

}  // namespace

std::string RuntimeDirectory::privatePath(const std::string& tmpBase) {
  return tmpBase + "/quorvane-runtime-" + std::to_string(::geteuid());
}

std::string RuntimeDirectory::current() {
  const char* dir = std::getenv(kVariable);
  return dir ? std::string(dir) : std::string();
}

bool RuntimeDirectory::find(const std::string& tmpBase, std::string* dir, std::string* why) {
  std::string path = current();
  if (path.empty()) {
    path = privatePath(tmpBase);
    // An existing entry is no failure here: an earlier start may have made it, and take() decides
    // whether it is usable.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
      return fail(why, "the runtime directory " + path + " cannot be made: " + std::strerror(errno));
    }
    if (!take(path, why)) return false;
  }
  *dir = path;
  return true;
}

bool RuntimeDirectory::find(std::string* dir, std::string* why) { return find(temporaryBase(), dir, why); }

bool RuntimeDirectory::ensure(const std::string& tmpBase, std::string* why) {
  if (!current().empty()) return true;
  std::string dir;
  if (!find(tmpBase, &dir, why)) return false;
  // Overwriting must be on, because a variable that is set but empty counts as unset above.
  if (::setenv(kVariable, dir.c_str(), 1) != 0) return fail(why, std::string("cannot set ") + kVariable);
  return true;
}

bool RuntimeDirectory::ensure(std::string* why) { return ensure(temporaryBase(), why); }

std::string RuntimeDirectory::temporaryBase() {
  std::error_code ec;
  const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  return ec ? std::string("/tmp") : tmp.string();
}

}  // namespace qrv::platform
