#include "platform/instance_channel.h"

#include "platform/named_mutex.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace qrv::platform {

namespace {
constexpr int kSendTimeoutMs = 1000;

bool fillAddress(const std::string& path, sockaddr_un& addr) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// Only the same user may ask us anything.
bool peerIsUs(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == geteuid();
}
}  // namespace

std::string InstanceListener::socketPath(const std::string& machineDir, std::string_view name) {
  std::string lock = NamedMutex::lockFileName(name);
  const std::string suffix = ".lock";
  if (lock.size() > suffix.size()) lock.resize(lock.size() - suffix.size());
  return machineDir + "/" + lock + ".sock";
}

std::unique_ptr<InstanceListener> InstanceListener::start(const std::string& machineDir, std::string_view name,
                                                          std::function<void(Request)> onRequest) {
  const std::string path = socketPath(machineDir, name);
  sockaddr_un addr{};
  if (!fillAddress(path, addr)) return nullptr;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  ::unlink(path.c_str());  // a socket left by a holder that died; we hold the mutex now
  const mode_t old = ::umask(077);
  const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::umask(old);
  int pipeFds[2];
  if (!bound || listen(fd, 4) != 0 || pipe2(pipeFds, O_CLOEXEC) != 0) {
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
    const char ack = 'k';
    [[maybe_unused]] ssize_t n = ::write(fd, &ack, 1);
  }
}

bool InstanceListener::send(const std::string& machineDir, std::string_view name, Request request) {
  sockaddr_un addr{};
  if (!fillAddress(socketPath(machineDir, name), addr)) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = false;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    const char c = static_cast<char>(request);
    pollfd p{fd, POLLIN, 0};
    char ack = 0;
    ok = ::write(fd, &c, 1) == 1 && poll(&p, 1, kSendTimeoutMs) > 0 && ::read(fd, &ack, 1) == 1 && ack == 'k';
  }
  ::close(fd);
  return ok;
}

}  // namespace qrv::platform
