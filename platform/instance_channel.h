#pragma once
// How a second start of the program reaches the first: the holder of the
// single-instance mutex listens on a local socket in the user's runtime directory, and
// a later instance sends it one request there. The socket's name is short and derived
// from the machine directory, so every path fits a socket address and each machine
// directory has its own. The socket is the owner's alone, and only a peer running as
// the same user is heard; anything else that connects is dropped unread.
//
// A request is one byte: 'F' (bring the window forward, answered with 'k') or 'C'
// followed by one command frame, answered with one frame. The frame's layout is the
// caller's (a FrameRules says how long a frame is from its first bytes); the channel
// only bounds its size and the time it may take to arrive.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace qrv::platform {

/// How the channel tells where a frame ends.
struct FrameRules {
  /// From the bytes of a frame read so far: the whole frame's length once that shows,
  /// 0 while more bytes are needed to tell, -1 when the bytes are no frame.
  std::function<long(std::string_view bytes)> length;
  /// The longest frame taken; a longer one is refused.
  size_t maxBytes = 0;
};

/// Reads one frame from `fd` by `rules` into `out`, within `timeoutMs` of real time in
/// all. False when the frame is refused, the peer ends early or the time runs out.
bool readFrame(int fd, const FrameRules& rules, uint32_t timeoutMs, std::string* out);

class InstanceListener {
 public:
  /// What a request asks for.
  enum class Request : char { bringForward = 'F', command = 'C' };

  /// The command half of the socket; without it a 'C' request is dropped.
  struct Commands {
    FrameRules rules;
    /// Answers a whole request frame with the answer's frame. Runs on the listener's
    /// thread and may wait there, within its own bound, for the program's answer; the
    /// listener serves the next connection after it.
    std::function<std::string(const std::string& request)> answer;
  };

  /// Listens for `name` in `machineDir` (the caller holds the named mutex `name`).
  /// `onRequest` runs on the listener's own thread, which is not registered with any
  /// clock: it must only post work on (signal, post a window message) and return.
  /// Null, with `why` set, when the socket cannot be made.
  static std::unique_ptr<InstanceListener> start(const std::string& machineDir, std::string_view name,
                                                 std::function<void(Request)> onRequest,
                                                 std::string* why = nullptr, Commands commands = {});
  /// Stops listening and removes the socket.
  ~InstanceListener();
  InstanceListener(const InstanceListener&) = delete;
  InstanceListener& operator=(const InstanceListener&) = delete;

  /// Sends `request` to the instance listening for `name`; false when none answers
  /// within about a second (real time: the first instance runs on its own clock).
  static bool send(const std::string& machineDir, std::string_view name, Request request);

  /// How a command exchange ended.
  enum class CommandResult { answered, noInstance, noAnswer };
  /// Sends the command frame `request` to the instance listening for `name` and reads
  /// its answer frame by `rules` into `answer`, waiting up to `timeoutMs` of real time.
  static CommandResult sendCommand(const std::string& machineDir, std::string_view name, const std::string& request,
                                   const FrameRules& rules, uint32_t timeoutMs, std::string* answer);

  /// The socket's path for `name` in `machineDir`: "<runtime directory>/quorvane-<hash>.sock"
  /// (see RuntimeDirectory::find), the hash taken over the machine directory's real path
  /// and `name`. Empty, with `why` set, when there is no runtime directory or the path
  /// would not fit a socket address.
  static std::string socketPath(const std::string& machineDir, std::string_view name, std::string* why = nullptr);

 private:
  InstanceListener(int listenFd, int wakeRead, int wakeWrite, std::string path,
                   std::function<void(Request)> onRequest, Commands commands);
  void run();
  void serve(int fd);

  int listenFd_;
  int wakeRead_;
  int wakeWrite_;
  std::string path_;
  std::function<void(Request)> onRequest_;
  Commands commands_;
  std::thread thread_;
};

}  // namespace qrv::platform
