// Any bytes over the second-start socket, both ways. Sent to a listening first
// instance: only a request that begins with 'F' brings it forward, exactly once, and
// only that one is answered 'k'. Answered to a second start by a stand-in listener:
// the send counts as heard only when the answer begins with 'k'.

#include "platform/instance_channel.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using qrv::platform::InstanceListener;

std::string makeDir() {
  char pattern[] = "/dev/shm/qrv-fuzz-ic-XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (dir == nullptr) std::abort();
  return dir;
}

int connectTo(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) std::abort();
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) std::abort();
  return fd;
}

int listenAt(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  ::unlink(path.c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) std::abort();
  return fd;
}

// Everything the peer sends until it closes.
std::vector<uint8_t> readAll(int fd) {
  std::vector<uint8_t> got;
  uint8_t chunk[256];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n <= 0) return got;
    got.insert(got.end(), chunk, chunk + n);
  }
}

struct FirstInstance {
  FirstInstance() : dir(makeDir()) {
    listener = InstanceListener::start(dir, "QRV3 first", [this](InstanceListener::Request) { ++heard; });
    if (!listener) std::abort();
  }
  std::string dir;
  std::atomic<int> heard{0};
  std::unique_ptr<InstanceListener> listener;
};

void toFirstInstance(const uint8_t* data, size_t size) {
  static FirstInstance first;
  const int before = first.heard;
  const int fd = connectTo(InstanceListener::socketPath(first.dir, "QRV3 first"));
  // The listener reads one byte and may close while the rest is still on its way.
  if (size > 0 && ::send(fd, data, size, MSG_NOSIGNAL) < 0 && errno != EPIPE && errno != ECONNRESET) std::abort();
  shutdown(fd, SHUT_WR);
  const std::vector<uint8_t> answer = readAll(fd);  // ends when the listener has served us
  ::close(fd);
  const bool asked = size > 0 && data[0] == 'F';
  if (first.heard - before != (asked ? 1 : 0)) std::abort();
  if (answer != (asked ? std::vector<uint8_t>{'k'} : std::vector<uint8_t>{})) std::abort();
}

// A listener that answers each second start with the bytes of the current input.
struct StandIn {
  StandIn() : dir(makeDir()), server(listenAt(InstanceListener::socketPath(dir, "QRV3 other"))) {
    thread = std::thread([this] { run(); });
    thread.detach();  // lives as long as the fuzzing process
  }
  void run() {
    for (;;) {
      const int fd = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) std::abort();
      uint8_t request = 0;
      if (::read(fd, &request, 1) != 1 || request != 'F') std::abort();
      std::vector<uint8_t> reply;
      {
        std::lock_guard lock(mutex);
        reply = answer;
      }
      if (!reply.empty() && ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) < 0 && errno != EPIPE &&
          errno != ECONNRESET) {
        std::abort();
      }
      ::close(fd);
    }
  }
  std::string dir;
  int server;
  std::mutex mutex;
  std::vector<uint8_t> answer;
  std::thread thread;
};

void fromStandIn(const uint8_t* data, size_t size) {
  static StandIn standIn;
  {
    std::lock_guard lock(standIn.mutex);
    standIn.answer.assign(data, data + size);
  }
  const bool heard = InstanceListener::send(standIn.dir, "QRV3 other", InstanceListener::Request::bringForward);
  if (heard != (size > 0 && data[0] == 'k')) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1) {
    toFirstInstance(data + 1, size - 1);
  } else {
    fromStandIn(data + 1, size - 1);
  }
  return 0;
}
