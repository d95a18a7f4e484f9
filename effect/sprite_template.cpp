#include "sprite_template.h"

namespace tunnelux {
namespace {

uint32_t channel(float value) {
    if (value < 0 || value > 255) return 0;
    return static_cast<uint32_t>(value);
}

}  // namespace

uint32_t courseColour(int course, float f) {
    // Slopes of red, green and blue per course; each channel is 255 - slope * f.
    static const float kSlopes[3][3] = {{255, 511, 1023}, {1023, 511, 255}, {1023, 255, 511}};
    if (course < 0 || course > 2) return 0xFFFFFFFFu;
    const float* s = kSlopes[course];
    return 0xFF000000u | (channel(255 - s[0] * f) << 16) | (channel(255 - s[1] * f) << 8) | channel(255 - s[2] * f);
}

}  // namespace tunnelux
