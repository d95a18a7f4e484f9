// Scene objects of the toolkit: a body with simple physics that carries either a
// custom renderer or a fading sprite.
#pragma once

#include "vec_math.h"

namespace tunnelux {

class CustomRenderer;

/// Gravity of the toolkit's physics.
inline constexpr Vec3 kGravity{0, -1, 0};

/// One object; plain data owned by the application's object list.
struct SceneObject {
    Vec3 position;
    Vec3 velocity;
    float mass = 0;
    Vec3 scale{1, 1, 1};
    Vec3 angle;            // radians about x, y, z
    Vec3 angularVelocity;  // radians per second about x, y, z
    float life = -1;       // seconds; negative lives for ever
    float age = 0;
    bool active = true;    // moves
    bool visible = true;   // drawn
    CustomRenderer* renderer = nullptr;  // not owned; the application owns its renderers
    int spriteTemplate = -1;             // index into the application's templates, or -1

    /// One step: velocity += dt * mass * gravity (no friction); position += dt *
    /// velocity; angle += dt * angular velocity; age += dt. Inactive objects only age.
    void move(float dt);

    /// Dead once its age exceeds a non-negative life.
    bool dead() const { return life >= 0 && age > life; }

    /// Scale, then rotation about x, y and z, then translation.
    Mat4 world() const;
};

}  // namespace tunnelux
