#pragma once
// The user's runtime directory: where a login session keeps its per-user sockets
// ($XDG_RUNTIME_DIR, owner-only). A process started outside a login session (a root
// shell, a service, a container) has none; the program then makes one of its own,
// "quorvane-runtime-<uid>" in the temporary directory, owner-only and the same for
// every start of the same user, so that a second start finds the first one's socket.

#include <string>

namespace qrv::platform {

class RuntimeDirectory {
 public:
  /// The runtime directory: $XDG_RUNTIME_DIR when it is set and not empty; otherwise the
  /// private directory in `tmpBase`, created (0700) or taken when it is already there
  /// as a directory of this user (then narrowed to 0700). False, with `why` set, when
  /// that path is anything else (a link, a file, another user's directory) or cannot
  /// be made.
  static bool find(const std::string& tmpBase, std::string* dir, std::string* why);
  /// find() in the system's temporary directory ($TMPDIR, else /tmp).
  static bool find(std::string* dir, std::string* why);

  /// find(), and $XDG_RUNTIME_DIR set to the private directory when it was unset, so
  /// that the libraries of the process (Qt) use it too. Call before they start.
  static bool ensure(const std::string& tmpBase, std::string* why);
  static bool ensure(std::string* why);

  /// $XDG_RUNTIME_DIR; empty when it is unset.
  static std::string current();

  /// The private directory's path in `tmpBase` for the calling user.
  static std::string privatePath(const std::string& tmpBase);

  /// The system's temporary directory.
  static std::string temporaryBase();
};

}  // namespace qrv::platform
