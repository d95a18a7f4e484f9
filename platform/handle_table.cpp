/*
 * Turns shared objects into small integers by slot position: closing empties a slot without moving
 * the others, so open handles keep their meaning and the next add reuses the lowest gap.
 */
#include "platform/handle_table.h"

namespace qrv::platform {

uint32_t HandleTable::add(std::shared_ptr<HandleObject> object) {
  if (!object) return 0;
  std::lock_guard lk(mutex_);
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (!slots_[i]) {
      slots_[i] = std::move(object);
      return static_cast<uint32_t>(i + 1) * kStep;
    }
  }
  slots_.push_back(std::move(object));
  return static_cast<uint32_t>(slots_.size()) * kStep;
}

std::shared_ptr<HandleObject> HandleTable::get(uint32_t handle) const {
  if (handle == 0 || handle % kStep != 0) return nullptr;
  std::lock_guard lk(mutex_);
  // Handle 8 gives index 1; zero was refused above because subtracting 1 would wrap around.
  const size_t i = handle / kStep - 1;
  return i < slots_.size() ? slots_[i] : nullptr;
}

bool HandleTable::close(uint32_t handle) {
  if (handle == 0 || handle % kStep != 0) return false;
  std::lock_guard lk(mutex_);
  const size_t i = handle / kStep - 1;
  if (i >= slots_.size() || !slots_[i]) return false;
  slots_[i].reset();
  return true;
}

}  // namespace qrv::platform
