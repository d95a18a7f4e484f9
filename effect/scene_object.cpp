/*
 * Steps a body's motion and builds its world matrix.
 */
#include "scene_object.h"

namespace tunnelux {

void SceneObject::move(float dt) {
    age += dt;
    if (!active) return;
    // Velocity changes first, so position moves with the new value: from rest, dt 0.5 and mass 2
    // lower y by 0.5.
    velocity = velocity + kGravity * (dt * mass);
    position = position + velocity * dt;
    angle = angle + angularVelocity * dt;
}

Mat4 SceneObject::world() const {
    return scaling(scale) * rotationX(angle.x) * rotationY(angle.y) * rotationZ(angle.z) * translation(position);
}

}  // namespace tunnelux
