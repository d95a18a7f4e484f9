// Render states and the frame buffer of the software device.
#pragma once

#include <cstdint>
#include <vector>

#include "vec_math.h"

namespace tunnelux {

enum class BlendFactor { Zero, One, SrcAlpha, InvSrcAlpha };

/// Which screen-space winding is thrown away.
enum class CullMode { Off, Clockwise, CounterClockwise };

/// The pipeline states a draw call runs with. Texture stage 0 always modulates the
/// texture colour with the interpolated diffuse colour and takes its alpha from the
/// texture (diffuse alpha when no texture is set), as the device's default stage does.
struct RenderStates {
    bool zEnable = true;
    bool zWrite = true;
    bool alphaBlend = false;
    BlendFactor srcBlend = BlendFactor::One;
    BlendFactor destBlend = BlendFactor::Zero;
    bool alphaTest = false;
    int alphaRef = 0;        // alpha test passes when alpha (0..255) is greater than this, so
                             // texels keyed out by the black colour key drop out
    bool lighting = true;    // kept for the renderers that ask for it; vertex programs light themselves
    CullMode cull = CullMode::Off;
};

/// A vertex after the vertex stage: clip-space position and what is interpolated.
struct ClipVertex {
    Vec4 pos;
    Vec4 color;  // red, green, blue, alpha in 0..1
    float u = 0, v = 0;
};

/// Colour (0x00RRGGBB) and depth (0 near .. 1 far) of one render target. Owns its memory.
struct FrameBuffer {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> color;
    std::vector<float> depth;

    FrameBuffer() = default;
    FrameBuffer(int w, int h)
        : width(w), height(h), color(static_cast<size_t>(w) * h, 0), depth(static_cast<size_t>(w) * h, 1.0f) {}
};

}  // namespace tunnelux
