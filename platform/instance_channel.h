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
//
// Connections are served side by side, up to kMaxConnections at once: a command that
// waits long for its answer (an apply) holds only its own connection, and a second
// start or another command is answered meanwhile.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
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

  /// Connections in flight at most; one more is closed unread until one of them ends.
  static constexpr size_t kMaxConnections = 8;

  /// The command half of the socket; without it a 'C' request is dropped.
  struct Commands {
    FrameRules rules;
    /// Answers a whole request frame with the answer's frame. Runs on the thread of
    /// the request's connection, several at once, and may wait there, within its own
    /// bound, for the program's answer; the other connections are served meanwhile.
    /// The listener's destruction waits for it: the owner ends its waits first.
    std::function<std::string(const std::string& request)> answer;
  };

  /// Listens for `name` in `machineDir` (the caller holds the named mutex `name`).
  /// `onRequest` runs on a thread of the listener's, which is not registered with any
  /// clock, and maybe on several at once: it must only post work on (signal, post a
  /// window message) and return. Null, with `why` set, when the socket cannot be made.
  static std::unique_ptr<InstanceListener> start(const std::string& machineDir, std::string_view name,
                                                 std::function<void(Request)> onRequest,
                                                 std::string* why = nullptr, Commands commands = {});
  /// Stops listening, ends every connection in flight (a request not yet read is
  /// dropped; an answer being written goes out within the write bound of one second
  /// without progress) and waits for their threads, then removes the socket.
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
  /// One accepted connection and the thread that serves it.
  struct Connection {
    int fd = -1;        ///< -1 once the thread closed it
    bool done = false;  ///< the thread has ended its work; it is joined next
    std::thread thread;
  };

  InstanceListener(int listenFd, int wakeRead, int wakeWrite, std::string path,
                   std::function<void(Request)> onRequest, Commands commands);
  void run();
  /// Takes one waiting connection and starts its thread, or closes it when the peer is
  /// another user's or the connections in flight are at the cap.
  void acceptOne();
  /// Joins the threads of connections that ended and forgets them.
  void reapEnded();
  void serveConnection(Connection* connection);
  void serve(int fd);
  bool stopping() const;
  void wake();

  int listenFd_;
  int wakeRead_;   ///< the acceptor's wake-up: a connection ended, or the listener stops
  int wakeWrite_;
  std::string path_;
  std::function<void(Request)> onRequest_;
  Commands commands_;
  mutable std::mutex lock_;  ///< guards connections_' fds and done marks, and stopping_
  std::list<Connection> connections_;
  bool stopping_ = false;
  std::thread thread_;  ///< the acceptor
};

}  // namespace qrv::platform
