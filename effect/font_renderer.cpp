/*
 * Rasterises the printable ASCII glyphs once through FreeType and afterwards draws text from the
 * stored coverage, without touching FreeType again. create fills glyphs_ and ascender_ at the
 * raster height; textWidth returns 0 and drawText draws nothing until it has succeeded. drawText
 * turns viewport units into pixels and moves a pen along the line, and drawGlyph resamples each
 * glyph at that scale and blends it into the frame.
 */
#include "font_renderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>

namespace tunnelux {
namespace {

// Owns a FreeType library and face for the time glyphs are rasterised.
struct FreeTypeFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face belongs to the library, so it has to go first; the null checks cover a create that
    // returned halfway.
    ~FreeTypeFace() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

}  // namespace

bool FontRenderer::create(const std::string& path, int rasterHeight, bool bold) {
    // Cleared up front so that a failed call leaves ready() false, even after an earlier success.
    rasterHeight_ = 0;
    if (path.empty() || rasterHeight <= 0) return false;
    FreeTypeFace ft;
    if (FT_Init_FreeType(&ft.library) != 0) return false;
    if (FT_New_Face(ft.library, path.c_str(), 0, &ft.face) != 0) return false;
    if (FT_Set_Pixel_Sizes(ft.face, 0, static_cast<FT_UInt>(rasterHeight)) != 0) return false;
    bool embolden = bold && !(ft.face->style_flags & FT_STYLE_FLAG_BOLD);
    // FreeType gives this metric in 1/64 pixel: 960 becomes 15.0.
    ascender_ = static_cast<float>(ft.face->size->metrics.ascender) / 64.0f;
    for (int c = 32; c < 127; ++c) {
        Glyph& g = glyphs_[static_cast<size_t>(c - 32)];
        // A glyph that fails to load below stays blank with no advance instead of failing the
        // whole font.
        g = Glyph{};
        if (FT_Load_Char(ft.face, static_cast<FT_ULong>(c), FT_LOAD_NO_BITMAP) != 0) continue;
        FT_GlyphSlot slot = ft.face->glyph;
        // The strength is in 1/64 pixel too: a raster height of 48 gives 128, or 2 pixels, and the
        // advance below grows by the same 48 / 24 = 2.
        if (embolden && slot->format == FT_GLYPH_FORMAT_OUTLINE)
            FT_Outline_Embolden(&slot->outline, rasterHeight * 64 / 24);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) continue;
        const FT_Bitmap& bm = slot->bitmap;
        g.width = static_cast<int>(bm.width);
        g.height = static_cast<int>(bm.rows);
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.advance = static_cast<float>(slot->advance.x) / 64.0f + (embolden ? static_cast<float>(rasterHeight) / 24 : 0);
        g.coverage.resize(static_cast<size_t>(g.width) * g.height);
        // Rows are copied singly because the bitmap's pitch can exceed its width, while coverage
        // is packed.
        for (int y = 0; y < g.height; ++y)
            std::copy_n(bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch, g.width,
                        g.coverage.begin() + static_cast<ptrdiff_t>(y) * g.width);
    }
    rasterHeight_ = rasterHeight;
    return true;
}

const FontRenderer::Glyph& FontRenderer::glyph(char c) const {
    // Without the cast, bytes above 127 would be negative where char is signed. Each byte of a
    // multi-byte UTF-8 sequence becomes its own '?'.
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u > 126) u = '?';
    return glyphs_[static_cast<size_t>(u - 32)];
}

float FontRenderer::textWidth(std::string_view text, float cellW) const {
    if (!ready()) return 0;
    float px = 0;
    for (char c : text) px += glyph(c).advance;
    return px / static_cast<float>(rasterHeight_) * cellW;
}

void FontRenderer::drawGlyph(FrameBuffer& fb, const Glyph& g, float penX, float baseline, float sx, float sy,
                             uint32_t argb) const {
    if (g.width == 0 || g.height == 0) return;
    float x0 = penX + static_cast<float>(g.left) * sx, y0 = baseline - static_cast<float>(g.top) * sy;
    float x1 = x0 + static_cast<float>(g.width) * sx, y1 = y0 + static_cast<float>(g.height) * sy;
    int ix0 = std::max(0, static_cast<int>(std::floor(x0))), ix1 = std::min(fb.width, static_cast<int>(std::ceil(x1)));
    int iy0 = std::max(0, static_cast<int>(std::floor(y0))), iy1 = std::min(fb.height, static_cast<int>(std::ceil(y1)));
    float alpha = static_cast<float>(argb >> 24) / 255.0f;
    float cr = static_cast<float>((argb >> 16) & 0xFF), cg = static_cast<float>((argb >> 8) & 0xFF),
          cb = static_cast<float>(argb & 0xFF);
    // Reading 0 outside the bitmap lets the glyph's edges fade out and keeps the four look-ups in
    // bounds.
    auto cov = [&](int x, int y) -> float {
        if (x < 0 || y < 0 || x >= g.width || y >= g.height) return 0;
        return static_cast<float>(g.coverage[static_cast<size_t>(y) * g.width + x]) / 255.0f;
    };
    for (int y = iy0; y < iy1; ++y)
        for (int x = ix0; x < ix1; ++x) {
            // Bilinear look-up of the glyph's coverage at this pixel's centre.
            float gx = (static_cast<float>(x) + 0.5f - x0) / sx - 0.5f;
            float gy = (static_cast<float>(y) + 0.5f - y0) / sy - 0.5f;
            // floor rather than a plain cast, since gx can be negative: with x0 = 10 and sx = 2,
            // pixel 10 gives -0.25, so bx is -1 and ax 0.75.
            int bx = static_cast<int>(std::floor(gx)), by = static_cast<int>(std::floor(gy));
            float ax = gx - static_cast<float>(bx), ay = gy - static_cast<float>(by);
            float c = (1 - ax) * (1 - ay) * cov(bx, by) + ax * (1 - ay) * cov(bx + 1, by) +
                      (1 - ax) * ay * cov(bx, by + 1) + ax * ay * cov(bx + 1, by + 1);
            float a = c * alpha;
            if (a <= 0) continue;
            uint32_t& d = fb.color[static_cast<size_t>(y) * fb.width + x];
            auto mix = [a](float src, uint32_t dst) {
                return static_cast<uint32_t>(std::clamp(src * a + static_cast<float>(dst) * (1 - a) + 0.5f, 0.0f, 255.0f));
            };
            d = (mix(cr, (d >> 16) & 0xFF) << 16) | (mix(cg, (d >> 8) & 0xFF) << 8) | mix(cb, d & 0xFF);
        }
}

void FontRenderer::drawText(FrameBuffer& fb, float x, float y, float cellW, float cellH, uint32_t argb,
                            std::string_view text, bool centred) const {
    if (!ready() || text.empty()) return;
    float cellPxW = cellW * static_cast<float>(fb.width) / 2, cellPxH = cellH * static_cast<float>(fb.height) / 2;
    float sx = cellPxW / static_cast<float>(rasterHeight_), sy = cellPxH / static_cast<float>(rasterHeight_);
    if (centred) x -= textWidth(text, cellW) / 2;
    float penX = (x + 1) / 2 * static_cast<float>(fb.width);
    // Rows count downwards while y points up, so y = 1 is row 0.
    float top = (1 - y) / 2 * static_cast<float>(fb.height);
    float baseline = top + ascender_ * sy;
    for (char c : text) {
        const Glyph& g = glyph(c);
        drawGlyph(fb, g, penX, baseline, sx, sy, argb);
        // The pen keeps its fraction and adds the same advances that textWidth sums, so centred
        // text stays centred.
        penX += g.advance * sx;
    }
}

}  // namespace tunnelux
