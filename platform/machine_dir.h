#pragma once
// The machine directory of a run: the registry store, the machine key and the state of
// the simulated notebook live there, so nobody else may plant files in it.

#include <string>

namespace qrv::platform {

class MachineDirectory {
 public:
  /// Readies `path` for a run. Absent: it is made, with its missing parents, and the
  /// directory itself is made owner-only (0700). Present: it must be a directory, and its
  /// modes are left as they are (it may be shared: /tmp, a home directory). It is
  /// refused when someone other than the user can create files in it: writable by
  /// everyone, or writable by its group while it belongs to another user. False, with
  /// `why` set to a message for the user, when refused or when it cannot be made.
  static bool prepare(const std::string& path, std::string* why);
};

}  // namespace qrv::platform
