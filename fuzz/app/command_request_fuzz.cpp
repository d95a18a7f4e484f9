// Any bytes as a command request to the running program's socket: the listener takes
// a request only as one whole frame within its bounds (a partial or strange one is
// dropped unanswered), and every request it takes is answered with one well-formed
// answer frame: the program's answer for words that decode, bad use for the rest.

#include "app/command_line.h"
#include "platform/instance_channel.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace qrv::app;
using qrv::platform::InstanceListener;

struct Program {
  Program() {
    char pattern[] = "/dev/shm/qrv-fuzz-cmd-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) std::abort();
    dir = made;
    listener = InstanceListener::start(
        dir, "QRV3 commands", [](InstanceListener::Request) {}, nullptr,
        InstanceListener::Commands{commandFrameRules(), [this](const std::string& request) {
                                     return answerFrame(request, [this](const std::vector<std::string>& words) {
                                       ++asked;
                                       CommandUse use;
                                       std::string error;
                                       return parseCommand(words, &use, &error) ? CommandAnswer{0, use.command}
                                                                                 : badUse(error, "");
                                     });
                                   }});
    if (!listener) std::abort();
  }
  std::string dir;
  std::atomic<int> asked{0};
  std::unique_ptr<InstanceListener> listener;
};

std::string exchange(const Program& p, std::string_view bytes) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string path = InstanceListener::socketPath(p.dir, "QRV3 commands");
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) std::abort();
  const std::string sent = "C" + std::string(bytes);
  if (::send(fd, sent.data(), sent.size(), MSG_NOSIGNAL) < 0 && errno != EPIPE && errno != ECONNRESET) std::abort();
  shutdown(fd, SHUT_WR);  // a frame cut short ends at once instead of waiting out the bound
  std::string got;
  char chunk[4096];
  for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) got.append(chunk, static_cast<size_t>(n));
  ::close(fd);
  return got;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Program program;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const int before = program.asked;
  const std::string answer = exchange(program, bytes);

  std::string payload;
  size_t used = 0;
  const bool whole = unframe(bytes, &payload, &used) == FrameError::none;
  std::vector<std::string> words;
  const bool decodes = whole && decodeRequest(payload, &words) == FrameError::none;
  if (answer.empty() != !whole) std::abort();
  if (program.asked - before != (decodes ? 1 : 0)) std::abort();
  if (!whole) return 0;
  std::string answerPayload;
  size_t answerUsed = 0;
  CommandAnswer decoded;
  if (unframe(answer, &answerPayload, &answerUsed) != FrameError::none || answerUsed != answer.size()) std::abort();
  if (decodeAnswer(answerPayload, &decoded) != FrameError::none) std::abort();
  if (!decodes && decoded.exitStatus != kExitBadUse) std::abort();
  return 0;
}
