#pragma once
// Small integer handles for objects that travel through byte buffers (event handles
// given to the driver, for instance). The table shares ownership of what it holds.

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace qrv::platform {

/// Base of every object a handle may name.
class HandleObject {
 public:
  virtual ~HandleObject() = default;
};

/// Thread-safe map from handle numbers to objects. Handles are non-zero multiples of 4,
/// as the system's are; a closed number may be given out again later.
class HandleTable {
 public:
  /// Stores `object` and returns its new handle (0 when `object` is null).
  uint32_t add(std::shared_ptr<HandleObject> object);

  /// The object behind `handle`, or null for an unknown or closed handle.
  std::shared_ptr<HandleObject> get(uint32_t handle) const;

  /// The object behind `handle` if it is a T, else null.
  template <class T>
  std::shared_ptr<T> getAs(uint32_t handle) const {
    return std::dynamic_pointer_cast<T>(get(handle));
  }

  /// Forgets `handle`; false when it was not open.
  bool close(uint32_t handle);

 private:
  static constexpr uint32_t kStep = 4;
  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<HandleObject>> slots_;  // slot i is handle (i + 1) * 4
};

}  // namespace qrv::platform
