#pragma once
// How a second start of the program reaches the first: the holder of the
// single-instance mutex listens on a local socket in the user's runtime directory, and
// a later instance sends it one request there. The socket's name is short and derived
// from the machine directory, so every path fits a socket address and each machine
// directory has its own. The socket is the owner's alone, and only a peer running as
// the same user is heard; anything else that connects is dropped unread.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace qrv::platform {

class InstanceListener {
 public:
  /// What a request asks for.
  enum class Request : char { bringForward = 'F' };

  /// Listens for `name` in `machineDir` (the caller holds the named mutex `name`).
  /// `onRequest` runs on the listener's own thread, which is not registered with any
  /// clock: it must only post work on (signal, post a window message) and return.
  /// Null, with `why` set, when the socket cannot be made.
  static std::unique_ptr<InstanceListener> start(const std::string& machineDir, std::string_view name,
                                                 std::function<void(Request)> onRequest,
                                                 std::string* why = nullptr);
  /// Stops listening and removes the socket.
  ~InstanceListener();
  InstanceListener(const InstanceListener&) = delete;
  InstanceListener& operator=(const InstanceListener&) = delete;

  /// Sends `request` to the instance listening for `name`; false when none answers
  /// within about a second (real time: the first instance runs on its own clock).
  static bool send(const std::string& machineDir, std::string_view name, Request request);

  /// The socket's path for `name` in `machineDir`: "<runtime directory>/quorvane-<hash>.sock"
  /// (see RuntimeDirectory::find), the hash taken over the machine directory's real path
  /// and `name`. Empty, with `why` set, when there is no runtime directory or the path
  /// would not fit a socket address.
  static std::string socketPath(const std::string& machineDir, std::string_view name, std::string* why = nullptr);

 private:
  InstanceListener(int listenFd, int wakeRead, int wakeWrite, std::string path,
                   std::function<void(Request)> onRequest);
  void run();
  void serve(int fd);

  int listenFd_;
  int wakeRead_;
  int wakeWrite_;
  std::string path_;
  std::function<void(Request)> onRequest_;
  std::thread thread_;
};

}  // namespace qrv::platform
