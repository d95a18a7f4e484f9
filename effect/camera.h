// The toolkit's camera: left-handed look-at view and a fixed perspective.
#pragma once

#include "vec_math.h"

namespace tunnelux {

/// Camera state; the scene sets eye, target and up every frame.
struct Camera {
    static constexpr float kFovY = 3.14159265358979f / 4;  // 45 degrees
    static constexpr float kNear = 1;
    static constexpr float kFar = 20000;

    bool perspective = false;
    Vec3 eye{0, 0, -1};
    Vec3 target{0, 0, 0};
    Vec3 up{0, 1, 0};

    Mat4 view() const { return lookAtLH(eye, target, up); }
    /// Perspective with the viewport's aspect (width / height); identity when not in perspective mode.
    Mat4 projection(float aspect) const {
        return perspective ? perspectiveFovLH(kFovY, aspect, kNear, kFar) : Mat4::identity();
    }
};

}  // namespace tunnelux
