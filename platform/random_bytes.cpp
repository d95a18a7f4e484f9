#include "platform/random_bytes.h"

#include <sodium.h>

#include <cstdlib>

namespace qrv::platform {

uint32_t RandomBytes::inRange(uint32_t low, uint32_t high) {
  if (high <= low) return low;
  const uint64_t span = uint64_t{high} - low + 1;
  // Rejection sampling: a word in the last incomplete span is drawn again.
  const uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % span);
  for (;;) {
    uint8_t b[4];
    fill(b, sizeof b);
    const uint64_t v = uint64_t{b[0]} | uint64_t{b[1]} << 8 | uint64_t{b[2]} << 16 | uint64_t{b[3]} << 24;
    if (v < limit) return low + static_cast<uint32_t>(v % span);
  }
}

SystemRandomBytes::SystemRandomBytes() {
  // sodium_init is idempotent and thread-safe; without it the generator cannot be
  // trusted, so a failure here is fatal rather than a weak key later.
  if (sodium_init() < 0) std::abort();
}

void SystemRandomBytes::fill(uint8_t* out, size_t count) { randombytes_buf(out, count); }

}  // namespace qrv::platform
