// Mip-mapped 32-bit texture of the software device.
#pragma once

#include <vector>

#include "image.h"
#include "vec_math.h"

namespace tunnelux {

/// A texture with its full chain of reduced levels (down to 1 x 1). Owns its pixels.
class Texture {
public:
    /// Builds the texture from `base` (any size). With `colourKeyBlack`, opaque black
    /// texels become transparent black before the chain is built. Each reduced level
    /// comes from the one above by a triangle (1-3-3-1) filter that mirrors at the edges.
    static Texture fromImage(const Image& base, bool colourKeyBlack);

    int levelCount() const { return static_cast<int>(levels_.size()); }
    const Image& level(int i) const { return levels_[static_cast<size_t>(i)]; }
    int width() const { return levels_.empty() ? 0 : levels_[0].width; }
    int height() const { return levels_.empty() ? 0 : levels_[0].height; }

    /// Bilinear sample of level `lod` (clamped to the chain) at (u, v) with wrapping
    /// addresses; returns red, green, blue, alpha in 0..1.
    Vec4 sample(float u, float v, int lod) const;

private:
    std::vector<Image> levels_;
};

/// The next smaller level of `src` by the mirrored triangle filter (exposed for tests).
Image reduceTriangleMirror(const Image& src);

}  // namespace tunnelux
