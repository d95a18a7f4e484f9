#pragma once
// One registry on a memory-backed machine directory for a whole fuzzing run. Each input
// writes its values inside a transaction that is rolled back afterwards, so every input
// starts from the same empty store and nothing reaches the disk.

#include "platform/registry.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace qrv::fuzz {

inline platform::Registry& fuzzRegistry() {
  static const std::unique_ptr<platform::Registry> registry = [] {
    char pattern[] = "/dev/shm/qrv-fuzz-reg-XXXXXX";
    const char* dir = mkdtemp(pattern);
    std::unique_ptr<platform::Registry> r;
    if (dir == nullptr || platform::Registry::open(dir, r) != platform::ERROR_SUCCESS) std::abort();
    return r;
  }();
  return *registry;
}

/// Writes value `name` under `root`\`path` (creating the key); failures are ignored, as
/// a refused value is one the reader then does not find.
inline bool putValue(platform::Registry& reg, platform::HKEY root, std::string_view path, std::string_view name,
                     uint32_t type, const uint8_t* data, uint32_t size) {
  platform::HKEY key = 0;
  if (reg.createKey(root, path, platform::KEY_ALL_ACCESS, &key) != platform::ERROR_SUCCESS) std::abort();
  const bool ok = reg.setValue(key, name, type, data, size) == platform::ERROR_SUCCESS;
  reg.closeKey(key);
  return ok;
}

}  // namespace qrv::fuzz
