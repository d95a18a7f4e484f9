// The toolkit's font: FreeType glyphs drawn into the frame at viewport positions.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "render_states.h"

namespace tunnelux {

/// One font at one raster height. Text is placed in viewport coordinates (x from -1
/// at the left to 1 at the right, y from -1 at the bottom to 1 at the top); (x, y) is
/// the top left corner of the first character cell, or the top centre when centred.
/// A cell of w x h is w and h in those coordinates (a cell of 0.1 x 0.1 is 16 x 10
/// pixels in a 320 x 200 frame); the glyphs, rasterised at the raster height, are
/// stretched so that one em fills the cell, and advance by their own widths.
class FontRenderer {
public:
    FontRenderer() = default;
    ~FontRenderer() = default;
    FontRenderer(const FontRenderer&) = delete;
    FontRenderer& operator=(const FontRenderer&) = delete;

    /// Rasterises the printable ASCII glyphs of the font file `path` at `rasterHeight`
    /// pixels, emboldening when `bold` is asked of a face that is not bold itself.
    /// False when the file cannot be read as a font.
    bool create(const std::string& path, int rasterHeight, bool bold);
    bool ready() const { return rasterHeight_ > 0; }

    /// Width of `text` in viewport units for a cell width of `cellW`.
    float textWidth(std::string_view text, float cellW) const;

    /// Blends `text` in colour `argb` (alpha 0..255 scales the coverage) into `fb`.
    /// Characters outside printable ASCII are drawn as '?'.
    void drawText(FrameBuffer& fb, float x, float y, float cellW, float cellH, uint32_t argb, std::string_view text,
                  bool centred) const;

private:
    struct Glyph {
        int width = 0, height = 0;
        int left = 0, top = 0;  // bitmap offset from the pen position (top above the baseline)
        float advance = 0;      // pixels at the raster height
        std::vector<uint8_t> coverage;
    };

    const Glyph& glyph(char c) const;
    void drawGlyph(FrameBuffer& fb, const Glyph& g, float penX, float baseline, float sx, float sy,
                   uint32_t argb) const;

    int rasterHeight_ = 0;
    float ascender_ = 0;  // pixels at the raster height
    std::array<Glyph, 95> glyphs_{};
};

}  // namespace tunnelux
