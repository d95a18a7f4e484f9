#include "platform/instance_channel.h"

#include "platform/runtime_dir.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sodium.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace qrv::platform {

namespace {
constexpr int kSendTimeoutMs = 1000;
// Connections waiting to be accepted; the acceptor takes them at once, a place or not.
constexpr int kBacklog = 16;
constexpr size_t kHashBytes = 10;  // 20 hex digits
// One byte of sun_path is kept for the closing NUL; on Linux the field holds 108 bytes, so a path
// may have 107.
constexpr size_t kMaxPathBytes = sizeof(sockaddr_un::sun_path) - 1;

// An empty path is refused here, which is how the callers notice that socketPath failed.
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

// MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE would by
// default end the process.
bool sendByte(int fd, char c) { return ::send(fd, &c, 1, MSG_NOSIGNAL) == 1; }

bool sendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // A stream send may take just part of the data, so the loop drops what went out and sends the
    // rest.
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Milliseconds of the monotonic clock: the channel's bounds are real time, whatever
// clock the program runs on.
int64_t monotonicMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Only the same user may ask us anything.
bool peerIsUs(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == geteuid();
}
}  // namespace

bool readFrame(int fd, const FrameRules& rules, uint32_t timeoutMs, std::string* out) {
  out->clear();
  // One deadline covers the whole frame, so a peer that trickles bytes cannot stretch the wait by
  // sending more.
  const int64_t deadline = monotonicMs() + timeoutMs;
  long want = 0;  // the frame's length once known
  char buffer[4096];
  for (;;) {
    if (want == 0) {
      // Asked again after each byte until the length shows. A layout that tells its length in the
      // first 4 bytes, for a frame of 10, takes four one-byte reads, then asks for the remaining
      // 6.
      want = rules.length(*out);
      if (want < 0 || static_cast<size_t>(want) > rules.maxBytes) return false;
    }
    if (want > 0 && out->size() >= static_cast<size_t>(want)) {
      out->resize(static_cast<size_t>(want));
      return true;
    }
    const int64_t left = deadline - monotonicMs();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    // Never read past the frame, what follows it is not ours: byte by byte until its
    // length shows, then up to its end.
    const size_t room = want > 0 ? std::min(sizeof buffer, static_cast<size_t>(want) - out->size()) : 1;
    const ssize_t n = ::read(fd, buffer, room);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out->append(buffer, static_cast<size_t>(n));
  }
}

std::string InstanceListener::socketPath(const std::string& machineDir, std::string_view name, std::string* why) {
  std::string runtime;
  if (!RuntimeDirectory::find(&runtime, why)) return {};
  std::string key = realDirectory(machineDir);
  // The NUL keeps the two parts apart: directory /a with name bc and directory /ab with name c
  // would otherwise hash alike.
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
                                                          std::function<void(Request)> onRequest, std::string* why,
                                                          Commands commands) {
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
  if (!bound || listen(fd, kBacklog) != 0 || pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
    if (why) *why = "cannot listen on " + path + ": " + std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  return std::unique_ptr<InstanceListener>(
      new InstanceListener(fd, pipeFds[0], pipeFds[1], path, std::move(onRequest), std::move(commands)));
}

InstanceListener::InstanceListener(int listenFd, int wakeRead, int wakeWrite, std::string path,
                                   std::function<void(Request)> onRequest, Commands commands)
    : listenFd_(listenFd), wakeRead_(wakeRead), wakeWrite_(wakeWrite), path_(std::move(path)),
      onRequest_(std::move(onRequest)), commands_(std::move(commands)) {
  // Started in the body, once the other members are set, because run() uses them straight away.
  thread_ = std::thread([this] { run(); });
}

InstanceListener::~InstanceListener() {
  {
    // Every connection's reads end at once. A thread inside the command handler returns
    // when the owner has ended that wait, and its answer still goes out, within the
    // write bound, so the asker learns how its command ended.
    std::lock_guard<std::mutex> g(lock_);
    stopping_ = true;
    for (Connection& c : connections_) {
      if (c.fd >= 0) ::shutdown(c.fd, SHUT_RD);
    }
  }
  wake();
  if (thread_.joinable()) thread_.join();
  // The acceptor has ended: nobody adds to the list any more.
  for (Connection& c : connections_) {
    if (c.thread.joinable()) c.thread.join();
  }
  ::close(listenFd_);
  ::close(wakeRead_);
  ::close(wakeWrite_);
  ::unlink(path_.c_str());
}

// One thread per connection, at most kMaxConnections of them, rather than one thread
// polling every connection: the command handler answers by waiting (for the program's
// interface thread, an apply up to its result), and a poll loop would need it to answer
// later instead. The acceptor itself only accepts, and joins the threads that ended.
void InstanceListener::run() {
  for (;;) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents != 0) {
      char drain[64];
      while (::read(wakeRead_, drain, sizeof drain) > 0) {
      }
      if (stopping()) return;
      reapEnded();
    }
    if (fds[0].revents & POLLIN) acceptOne();
  }
}

void InstanceListener::acceptOne() {
  const int client = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
  if (client < 0) return;
  // Checked before it takes a place: another user's peer costs us no thread.
  if (!peerIsUs(client)) {
    ::close(client);
    return;
  }
  reapEnded();
  std::lock_guard<std::mutex> g(lock_);
  const auto inFlight = std::count_if(connections_.begin(), connections_.end(), [](const Connection& c) { return !c.done; });
  if (stopping_ || static_cast<size_t>(inFlight) >= kMaxConnections) {
    ::close(client);  // the asker sees no answer at once rather than waiting behind the others
    return;
  }
  // A peer that takes no bytes of its answer for this long is dropped.
  const timeval bound{kSendTimeoutMs / 1000, (kSendTimeoutMs % 1000) * 1000};
  ::setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &bound, sizeof bound);
  Connection& c = connections_.emplace_back();
  c.fd = client;
  try {
    c.thread = std::thread([this, connection = &c] { serveConnection(connection); });
  } catch (const std::system_error&) {
    ::close(client);  // no thread to be had: the asker sees no answer
    connections_.pop_back();
  }
}

void InstanceListener::reapEnded() {
  std::list<Connection> ended;
  {
    std::lock_guard<std::mutex> g(lock_);
    for (auto it = connections_.begin(); it != connections_.end();) {
      auto next = std::next(it);
      if (it->done) ended.splice(ended.end(), connections_, it);
      it = next;
    }
  }
  for (Connection& c : ended) c.thread.join();
}

void InstanceListener::serveConnection(Connection* connection) {
  serve(connection->fd);
  {
    // Closed under the lock, so the destructor never shuts down a number reused since;
    // marked done first, so a peer that sees its connection closed finds the place free.
    std::lock_guard<std::mutex> g(lock_);
    connection->done = true;
    ::close(connection->fd);
    connection->fd = -1;
  }
  wake();
}

bool InstanceListener::stopping() const {
  std::lock_guard<std::mutex> g(lock_);
  return stopping_;
}

void InstanceListener::wake() {
  const char byte = 'w';
  // A full pipe already holds a wake-up.
  [[maybe_unused]] ssize_t n = ::write(wakeWrite_, &byte, 1);
}

void InstanceListener::serve(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, kSendTimeoutMs) <= 0) return;
  char c = 0;
  if (::read(fd, &c, 1) != 1) return;
  if (c == static_cast<char>(Request::bringForward)) {
    if (stopping()) return;  // nothing is handed to an owner that is ending
    onRequest_(Request::bringForward);
    sendByte(fd, 'k');  // the asker may have given up and gone: that is no signal for us
  } else if (c == static_cast<char>(Request::command) && commands_.answer && commands_.rules.length) {
    std::string request;
    if (!readFrame(fd, commands_.rules, kSendTimeoutMs, &request)) return;
    sendAll(fd, commands_.answer(request));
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

InstanceListener::CommandResult InstanceListener::sendCommand(const std::string& machineDir, std::string_view name,
                                                              const std::string& request, const FrameRules& rules,
                                                              uint32_t timeoutMs, std::string* answer) {
  if (sodium_init() < 0) return CommandResult::noInstance;
  sockaddr_un addr{};
  if (!fillAddress(socketPath(machineDir, name), addr)) return CommandResult::noInstance;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return CommandResult::noInstance;
  CommandResult result = CommandResult::noInstance;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    const bool sent = sendByte(fd, static_cast<char>(Request::command)) && sendAll(fd, request);
    // From here on a listener was reached, so a failed send, a refused frame or a timeout becomes
    // noAnswer, while the earlier failures stay noInstance.
    result = sent && readFrame(fd, rules, timeoutMs, answer) ? CommandResult::answered : CommandResult::noAnswer;
  }
  ::close(fd);
  return result;
}

}  // namespace qrv::platform
