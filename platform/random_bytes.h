#pragma once
// The cryptographic random source: bytes no one can predict, for the throw-away WEP
// key of a profile without key text and the radio restart's name that no network has.
// The real source is libsodium's generator (the system's entropy); tests give their own
// source to see exactly which bytes were used.

#include <cstddef>
#include <cstdint>

namespace qrv::platform {

class RandomBytes {
 public:
  virtual ~RandomBytes() = default;
  /// Fills `out` with `count` unpredictable bytes. Thread-safe.
  virtual void fill(uint8_t* out, size_t count) = 0;
  /// A number from `low` to `high` (both included) without modulo bias.
  uint32_t inRange(uint32_t low, uint32_t high);
};

/// libsodium's generator. Thread-safe; holds no state of its own.
class SystemRandomBytes final : public RandomBytes {
 public:
  SystemRandomBytes();
  void fill(uint8_t* out, size_t count) override;
};

}  // namespace qrv::platform
