#include "platform/instance_channel.h"

#include "platform/runtime_dir.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qrv::platform {

namespace {
constexpr int kSendTimeoutMs = 1000;
constexpr size_t kHashBytes = 10;  // 20 hex digits
constexpr size_t kMaxPathBytes = sizeof(sockaddr_un::sun_path) - 1;

bool fillAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() > kMaxPathBytes) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// The machine directory as the system resolves it, so every spelling of one directory
// ("dir", "./dir/", a link to it) names one socket.
std::string realDirectory(const std::string& dir) {
  char resolved[PATH_MAX];
  return ::realpath(dir.c_str(), resolved) != nullptr ? std::string(resolved) : dir;
}

std::string hashHex(const std::string& text) {
  unsigned char digest[kHashBytes];
  crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                     nullptr, 0);
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : digest) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

bool sendByte(int fd, char c) { return ::send(fd, &c, 1, MSG_NOSIGNAL) == 1; }

// Only the same user may ask us anything.
bool peerIsUs(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == geteuid();
}
}  // namespace

std::string InstanceListener::socketPath(const std::string& machineDir, std::string_view name, std::string* why) {
  std::string runtime;
  if (!RuntimeDirectory::find(&runtime, why)) return {};
  std::string key = realDirectory(machineDir);
  key += '\0';
  key += name;
  std::string path = runtime + "/quorvane-" + hashHex(key) + ".sock";
  if (path.size() > kMaxPathBytes) {
    if (why) {
      *why = "the socket path " + path + " is longer than a socket address allows (" +
             std::to_string(kMaxPathBytes) + " bytes)";
    }
    return {};
  }
  return path;
}

std::unique_ptr<InstanceListener> InstanceListener::start(const std::string& machineDir, std::string_view name,
                                                          std::function<void(Request)> onRequest, std::string* why) {
  if (sodium_init() < 0) {
    if (why) *why = "the hash library did not start";
    return nullptr;
  }
  const std::string path = socketPath(machineDir, name, why);
  sockaddr_un addr{};
  if (!fillAddress(path, addr)) return nullptr;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    if (why) *why = std::string("no socket: ") + std::strerror(errno);
    return nullptr;
  }
  ::unlink(path.c_str());  // a socket left by a holder that died; we hold the mutex now
  const mode_t old = ::umask(077);
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::umask(old);
  int pipeFds[2];
  if (!bound || listen(fd, 4) != 0 || pipe2(pipeFds, O_CLOEXEC) != 0) {
    if (why) *why = "cannot listen on " + path + ": " + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<InstanceListener>(
      new InstanceListener(fd, pipeFds[0], pipeFds[1], path, std::move(onRequest)));
}

InstanceListener::InstanceListener(int listenFd, int wakeRead, int wakeWrite, std::string path,
                                   std::function<void(Request)> onRequest)
    : listenFd_(listenFd), wakeRead_(wakeRead), wakeWrite_(wakeWrite), path_(std::move(path)),
      onRequest_(std::move(onRequest)) {
  thread_ = std::thread([this] { run(); });
}

InstanceListener::~InstanceListener() {
  const char stop = 'x';
  [[maybe_unused]] ssize_t n = ::write(wakeWrite_, &stop, 1);
  if (thread_.joinable()) thread_.join();
  ::close(listenFd_);
  ::close(wakeRead_);
  ::close(wakeWrite_);
  ::unlink(path_.c_str());
}

void InstanceListener::run() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) return;
    if (fds[0].revents & POLLIN) {
      const int client = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client >= 0) {
        serve(client);
        ::close(client);
      }
    }
  }
}

void InstanceListener::serve(int fd) {
  if (!peerIsUs(fd)) return;
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, kSendTimeoutMs) <= 0) return;
  char c = 0;
  if (::read(fd, &c, 1) != 1) return;
  if (c == static_cast<char>(Request::bringForward)) {
    onRequest_(Request::bringForward);
    sendByte(fd, 'k');  // the asker may have given up and gone: that is no signal for us
  }
}

bool InstanceListener::send(const std::string& machineDir, std::string_view name, Request request) {
  if (sodium_init() < 0) return false;
  sockaddr_un addr{};
  if (!fillAddress(socketPath(machineDir, name), addr)) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = false;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    const char c = static_cast<char>(request);
    pollfd p{fd, POLLIN, 0};
    char ack = 0;
    ok = sendByte(fd, c) && poll(&p, 1, kSendTimeoutMs) > 0 && ::read(fd, &ack, 1) == 1 && ack == 'k';
  }
  ::close(fd);
  return ok;
}

}  // namespace qrv::platform
