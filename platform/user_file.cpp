/*
 * Reads a whole regular file within a byte limit, and replaces one by way of a temporary file.
 * Reading opens first, checks the open descriptor, then loops to the end under the same limit.
 * Writing fills a new file in the target's directory, syncs it and renames it over the target.
 */
#include "platform/user_file.h"

#include "platform/random_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace qrv::platform {

namespace {

// Closes a descriptor when it goes.
struct FileDescriptor {
  explicit FileDescriptor(int d) : fd(d) {}
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int fd;
};

std::string kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  // Reached only with a mode from lstat; fstat on an opened path describes the link's target.
  if (S_ISLNK(mode)) return "a symbolic link";
  return "a special file";
}

bool refuse(std::string& error, std::string message) {
  error = std::move(message);
  return false;
}

std::string tooLarge(const std::string& path, size_t maxBytes) {
  constexpr size_t kMiB = size_t{1} << 20;
  if (maxBytes % kMiB == 0) return path + ": larger than " + std::to_string(maxBytes / kMiB) + " MiB";
  return path + ": larger than " + std::to_string(maxBytes) + " bytes";
}

// Reads `fd` to its end (which may have moved since it was measured), at most `maxBytes`.
bool readAll(int fd, const std::string& path, size_t maxBytes, std::string& text, std::string& error) {
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return refuse(error, path + ": cannot be read: " + std::strerror(errno));
    if (n == 0) return true;
    // Checked before appending, so the text never exceeds maxBytes; a file of exactly maxBytes
    // passes.
    if (text.size() + static_cast<size_t>(n) > maxBytes) return refuse(error, tooLarge(path, maxBytes));
    text.append(chunk, static_cast<size_t>(n));
  }
}

// A write may take only part of the bytes, so the rest is offered again; empty input succeeds at
// once.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// "a/b" gives "a", "/b" gives "/" and "b" gives ".".
std::string directoryOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A new file beside `path` that nobody else has opened: its name and descriptor.
int createBeside(const std::string& path, mode_t mode, std::string& name) {
  SystemRandomBytes source;
  for (int attempt = 0; attempt < 16; ++attempt) {
    uint8_t random[6];
    source.fill(random, sizeof random);
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%02x%02x%02x%02x%02x%02x", random[0], random[1], random[2], random[3],
                  random[4], random[5]);
    const size_t slash = path.rfind('/');
    // For dir/a.txt this is dir/.a.txt. followed by twelve hex digits and .tmp; sharing the
    // directory keeps the later rename within one file system.
    name = directoryOf(path) + "/." + path.substr(slash == std::string::npos ? 0 : slash + 1) + "." + suffix + ".tmp";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    // Only a name already taken is worth another try; other errors go back at once.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

bool readRegularFile(const std::string& path, size_t maxBytes, std::string& text, std::string& error) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st {};
  // The descriptor is examined, not the path, so the file checked is the one read even if the path
  // is renamed meanwhile.
  if (file.fd < 0 || ::fstat(file.fd, &st) != 0) return refuse(error, path + ": cannot be read: " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return refuse(error, path + ": " + kindOf(st.st_mode) + ", not a regular file");
  if (static_cast<uint64_t>(st.st_size) > maxBytes) return refuse(error, tooLarge(path, maxBytes));
  // Up to here a refusal leaves text as it was; a failure in readAll can leave part of the file in
  // it.
  text.clear();
  text.reserve(static_cast<size_t>(st.st_size));
  return readAll(file.fd, path, maxBytes, text, error);
}

bool writeFileReplacing(const std::string& path, std::string_view bytes, mode_t mode, std::string& error) {
  struct stat st {};
  // lstat sees a link itself rather than its target; a path that does not exist goes on and is
  // created.
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    return refuse(error, path + ": " + kindOf(st.st_mode) + ", not a regular file; it is left alone");
  }
  std::string temporary;
  const FileDescriptor file(createBeside(path, mode, temporary));
  if (file.fd < 0) return refuse(error, path + ": cannot be created: " + std::strerror(errno));
  // The order matters: the data is synced before the rename, so the path does not come to name a
  // file whose content has not reached the disk.
  if (!writeAll(file.fd, bytes) || ::fsync(file.fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
    // Saved first, since unlink may change errno.
    const int why = errno;
    ::unlink(temporary.c_str());
    return refuse(error, path + ": cannot be written: " + std::strerror(why));
  }
  // The rename itself is made durable with the directory.
  const FileDescriptor dir(::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd >= 0) ::fsync(dir.fd);
  return true;
}

}  // namespace qrv::platform
