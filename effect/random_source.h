// Random whole numbers 0 to 32767 for the scene's draws.
#pragma once

#include <cstdint>

namespace tunnelux {

inline constexpr int kRandomMax = 32767;

/// One draw per call, 0 to kRandomMax.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual int next() = 0;
};

/// A small linear congruential generator giving 15-bit draws (bits 16 to 30 of a
/// 32-bit state), seeded explicitly; plenty for where sprites fly.
class LcgRandom final : public RandomSource {
public:
    explicit LcgRandom(uint32_t seed = 1) : state_(seed) {}
    void seed(uint32_t s) { state_ = s; }
    int next() override {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFFu);
    }

private:
    uint32_t state_;
};

}  // namespace tunnelux
