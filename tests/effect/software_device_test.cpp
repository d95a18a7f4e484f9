// Device selection by requirement level, and the software rasterizer's pipeline.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "device_caps.h"
#include "font_locator.h"
#include "software_device.h"
#include "texture.h"
#include "timer_set.h"
#include "tunnel_scene.h"
#include "vs_assembler.h"

namespace tunnelux {
namespace {

// Baseline for the capability tests: these capabilities meet both level 0 and level 2, so a row
// that changes one field shows the effect of that field alone.
DeviceCaps fullCaps() { return describeAdapter("Generic display adapter").hardware; }

struct SelectionCase {
    const char* name;
    AdapterDescription adapter;
    int level;
    bool found;
    // Compared only when `found` is true; rows that expect a refusal leave it as `{}`.
    VertexProcessing processing;
};

// Takes a plain function pointer, so the lambdas passed here cannot capture anything. The change
// is applied to a local copy, and the adapter name stays fixed, so rows built this way differ in
// capabilities alone.
AdapterDescription withCaps(void (*change)(DeviceCaps&)) {
    AdapterDescription a{"Test adapter", fullCaps()};
    change(a.hardware);
    return a;
}

TEST(DeviceSelection, ByRequirementLevelAndAdapter) {
    // The rows pin limits from both sides: 8191 primitives fail level 0 and 8192 pass, while 16383
    // pass level 0 and still fail level 2. Shader versions have to be compared by major number
    // first: 1.0 falls back to software processing, yet 2.0 stays in hardware although its minor
    // number is also 0.
    const SelectionCase cases[] = {
        {"our rasterizer, level 2", describeAdapter(kSoftwareAdapterName), 2, true, VertexProcessing::Hardware},
        {"Intel part, level 0", describeAdapter("Intel(R) 82852/82855 GM/GME Graphics"), 0, true,
         VertexProcessing::Hardware},
        {"intel part in lower case, level 2", describeAdapter("mobile intel 915"), 2, true, VertexProcessing::Software},
        {"SiS part, level 2", describeAdapter("SiS 661FX"), 2, true, VertexProcessing::Software},
        {"no vertex shader 1.1 in hardware", withCaps([](DeviceCaps& c) { c.vertexShaderMinor = 0; }), 2, true,
         VertexProcessing::Software},
        {"point size 0 in hardware", withCaps([](DeviceCaps& c) { c.maxPointSize = 0; }), 2, true,
         VertexProcessing::Software},
        {"no hardware lights", withCaps([](DeviceCaps& c) { c.positionalLights = false; }), 2, true,
         VertexProcessing::Software},
        {"vertex shader 2.0", withCaps([](DeviceCaps& c) { c.vertexShaderMajor = 2; c.vertexShaderMinor = 0; }), 2,
         true, VertexProcessing::Hardware},
        {"no dot-product-3 at level 2", withCaps([](DeviceCaps& c) { c.dotProduct3 = false; }), 2, false, {}},
        {"no dot-product-3 at level 0", withCaps([](DeviceCaps& c) { c.dotProduct3 = false; }), 0, true,
         VertexProcessing::Hardware},
        {"16383 primitives at level 2", withCaps([](DeviceCaps& c) { c.maxPrimitiveCount = 16383; }), 2, false, {}},
        {"16383 primitives at level 0", withCaps([](DeviceCaps& c) { c.maxPrimitiveCount = 16383; }), 0, true,
         VertexProcessing::Hardware},
        {"8191 primitives at level 0", withCaps([](DeviceCaps& c) { c.maxPrimitiveCount = 8191; }), 0, false, {}},
        {"8192 primitives at level 0", withCaps([](DeviceCaps& c) { c.maxPrimitiveCount = 8192; }), 0, true,
         VertexProcessing::Hardware},
        {"no destination blend one", withCaps([](DeviceCaps& c) { c.destBlendOne = false; }), 0, false, {}},
        {"no source blend one", withCaps([](DeviceCaps& c) { c.srcBlendOne = false; }), 2, false, {}},
    };
    for (const SelectionCase& c : cases) {
        // A fresh result for each row, so a choice made for an earlier row cannot satisfy this
        // one.
        CandidateDevice chosen;
        ASSERT_EQ(selectDevice(c.adapter, c.level, chosen), c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(chosen.processing, c.processing) << c.name;
        }
    }
}

TEST(DeviceSelection, HardwareFlagDecidesTheSceneDevice) {
    ManualTimeSource time;
    CountingSleeper sleeper;
    // The same adapter name gives hardware processing with flag 0 and software with flag 1, which
    // matches what the table above expects of such a part at levels 0 and 2.
    for (int flag : {0, 1}) {
        TunnelScene scene;
        scene.setTimeSource(&time);
        scene.setSleeper(&sleeper);
        scene.setHardwareFlag(flag);
        ASSERT_TRUE(scene.configure());
        ASSERT_TRUE(scene.createDevice(32, 20, describeAdapter("Intel 82865G")));
        EXPECT_EQ(scene.device()->kind().processing,
                  flag == 0 ? VertexProcessing::Hardware : VertexProcessing::Software)
            << "flag " << flag;
    }
    // The flag is left at its default here. The log line checked below shows that this scene asked
    // for level 2, the level at which a missing dot-product-3 refuses the adapter.
    TunnelScene scene;
    scene.setTimeSource(&time);
    ASSERT_TRUE(scene.configure());
    EXPECT_FALSE(scene.createDevice(32, 20, withCaps([](DeviceCaps& c) { c.dotProduct3 = false; })));
    EXPECT_FALSE(scene.hasDevice());
    EXPECT_NE(scene.log().back().find("requirement level 2"), std::string::npos);
}

// A device over a small frame and helpers to draw flat, screen-filling shapes.
class Raster : public ::testing::Test {
protected:
    // With 16 by 8 pixels, a divided position maps to the screen as ((x + 1) * 8, (1 - y) * 4).
    // The literal sizes in `pixel` and in the tests depend on these dimensions.
    SoftwareDevice device{16, 8, {VertexProcessing::Software, fullCaps()}};

    // Takes the position as it should be after the perspective division and multiplies it by w, so
    // the division gives it back. For example at(1, -1, 0.5, 3) stores (3, -3, 1.5, 3) and still
    // lands on the lower right corner. Tests can therefore vary w without moving a vertex on the
    // screen.
    static ClipVertex at(float x, float y, float z, float w, Vec4 colour, float u = 0, float v = 0) {
        ClipVertex c;
        c.pos = {x * w, y * w, z * w, w};
        c.color = colour;
        c.u = u;
        c.v = v;
        return c;
    }

    // Draws a strip in the order bottom left, bottom right, top left, top right, so its two
    // triangles share the diagonal from bottom right to top left. A failed ASSERT in here returns
    // from this helper, not from the test that called it.
    void fullQuad(float z, Vec4 colour) {
        ClipVertex q[4] = {at(-1, -1, z, 1, colour), at(1, -1, z, 1, colour), at(-1, 1, z, 1, colour),
                           at(1, 1, z, 1, colour)};
        ASSERT_TRUE(device.drawClipVertices(PrimitiveKind::TriangleStrip, q, 4));
    }

    // Rows are stored top down, 16 pixels each, so y = 0 is the top of the screen although clip
    // space has y pointing up. The values compare directly with 0xRRGGBB constants.
    uint32_t pixel(int x, int y) const { return device.frame().color[static_cast<size_t>(y) * 16 + x]; }
};

TEST_F(Raster, NeighbouringTrianglesCoverEveryPixelOnce) {
    device.clear(0);
    // Without the depth test the second quad, at the same z as the first, cannot be turned away,
    // so the result depends on coverage and blending alone.
    device.states().zEnable = false;
    device.states().alphaBlend = true;
    device.states().srcBlend = device.states().destBlend = BlendFactor::One;
    // 0.25 * 255 is 63.75, which rounds to 0x40. Over a cleared frame a pixel on the shared
    // diagonal that was drawn twice would hold 0x80 and also raise the pixel count above 128.
    fullQuad(0.5f, {0.25f, 0.25f, 0.25f, 1});
    EXPECT_EQ(device.stats().pixelsWritten, 16 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(pixel(x, y), 0x404040u) << x << "," << y;
    // Red becomes 0x40 + 0x40 = 0x80, green 0x40 + 0x80 = 0xC0, and blue 0x40 + 0xFF stops at 0xFF
    // instead of wrapping round.
    fullQuad(0.5f, {0.25f, 0.5f, 1, 1});  // one-one blending adds and saturates
    EXPECT_EQ(pixel(3, 3), 0x80C0FFu);
}

// Edges that run exactly through pixel centres: a centre on a top or left edge belongs
// to the triangle, one on a bottom or right edge does not, so triangles that share an
// edge cover each of its pixels exactly once. Drawn additively in red and green, a
// pixel covered twice would turn yellow and a lost one stay black.
TEST_F(Raster, TopLeftRuleOnEdgesThroughPixelCentres) {
    struct Tri {
        float x[3], y[3];  // screen pixels, y down
        Vec4 colour;
    };
    struct Case {
        const char* name;
        std::vector<Tri> tris;
        // Returns 0 for a pixel that must stay black, the exact colour where one triangle must own
        // it, or the marker 1 where either red or green will do.
        uint32_t (*expected)(int x, int y);
    };
    const Vec4 red{1, 0, 0, 1}, green{0, 1, 0, 1};
    const Case cases[] = {
        // A rectangle from (4.5, 1.5) to (10.5, 5.5): columns 4..9 and rows 1..4.
        {"rectangle with its corners on centres",
         {{{4.5f, 10.5f, 4.5f}, {1.5f, 1.5f, 5.5f}, red}, {{10.5f, 10.5f, 4.5f}, {1.5f, 5.5f, 5.5f}, red}},
         [](int x, int y) { return x >= 4 && x <= 9 && y >= 1 && y <= 4 ? 0xFF0000u : 0u; }},
        // The same with the two halves in different colours, listed the other way round.
        {"rectangle, halves in two colours and reversed winding",
         {{{4.5f, 4.5f, 10.5f}, {1.5f, 5.5f, 1.5f}, red}, {{10.5f, 4.5f, 10.5f}, {1.5f, 5.5f, 5.5f}, green}},
         [](int x, int y) { return x >= 4 && x <= 9 && y >= 1 && y <= 4 ? 1u : 0u; }},
        // A square from (2.5, 0.5) to (8.5, 6.5) cut along its diagonal, which passes
        // through the centres with x - y = 2: they are on the left edge of the upper
        // right half (red) and on the lower left half's right edge (green).
        {"square cut along a diagonal through centres",
         {{{2.5f, 8.5f, 8.5f}, {0.5f, 0.5f, 6.5f}, red}, {{2.5f, 8.5f, 2.5f}, {0.5f, 6.5f, 6.5f}, green}},
         [](int x, int y) -> uint32_t {
             // The square covers columns 2..7 and rows 0..5: the centres at x = 8.5 and y = 6.5
             // lie on its right and bottom edges and are left out.
             if (x < 2 || x > 7 || y > 5) return 0;
             // Centres on the diagonal count as red. Pixel (4, 2), for instance, has its centre at
             // (4.5, 2.5), exactly on the cut.
             return x - y >= 2 ? 0xFF0000u : 0x00FF00u;
         }},
    };
    for (const Case& c : cases) {
        device.clear(0);
        // The counters add up over draws, so they start from zero for each case; otherwise the
        // pixel count below would include the earlier shapes.
        device.resetStats();
        device.states().zEnable = false;
        device.states().alphaBlend = true;
        device.states().srcBlend = device.states().destBlend = BlendFactor::One;
        // The cases contain triangles of both windings and leave the cull mode alone, so this test
        // also relies on the default mode drawing both.
        for (const Tri& t : c.tris) {
            ClipVertex v[3];
            // Inverts the viewport mapping of the 16 by 8 frame: x = 4.5 becomes -0.4375 and y =
            // 1.5 becomes 0.625. Such halves divided by 8 or 4 are exact in binary floating point,
            // so the edges really do pass through the centres instead of just beside them.
            for (int i = 0; i < 3; ++i) v[i] = at(t.x[i] / 8 - 1, 1 - t.y[i] / 4, 0.5f, 1, t.colour);
            ASSERT_TRUE(device.drawClipVertices(PrimitiveKind::TriangleList, v, 3));
        }
        // Counted from the expected picture, not from the drawn one. In the all-red rectangle a
        // pixel covered twice saturates and still looks right, so only the comparison with
        // `pixelsWritten`, here 6 * 4 = 24, reveals it.
        long covered = 0;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 16; ++x) {
                uint32_t want = c.expected(x, y), got = pixel(x, y);
                covered += want ? 1 : 0;
                // Pure red or pure green shows that exactly one half covered the pixel; yellow or
                // black fails here.
                if (want == 1u) {
                    EXPECT_TRUE(got == 0xFF0000u || got == 0x00FF00u)
                        << c.name << " at " << x << "," << y << ": " << std::hex << got;
                } else {
                    EXPECT_EQ(got, want) << c.name << " at " << x << "," << y;
                }
            }
        EXPECT_EQ(device.stats().pixelsWritten, covered) << c.name << ": every pixel once";
    }
}

TEST_F(Raster, DepthTestAndDepthWrites) {
    // Clearing resets the depth along with the colour, so the quad at 0.3 finds nothing in front
    // of it.
    device.clear(0x123456);
    fullQuad(0.3f, {1, 0, 0, 1});
    fullQuad(0.6f, {0, 1, 0, 1});
    EXPECT_EQ(pixel(5, 5), 0xFF0000u) << "the farther quad is hidden";
    fullQuad(0.1f, {0, 0, 1, 1});
    EXPECT_EQ(pixel(5, 5), 0x0000FFu);
    // The white quad at 0.05 passes against the stored 0.1 and changes the colour, but the stored
    // depth stays 0.1. The green one at 0.07 can then appear; had 0.05 been stored, it would be
    // hidden.
    device.states().zWrite = false;
    fullQuad(0.05f, {1, 1, 1, 1});
    device.states().zWrite = true;
    fullQuad(0.07f, {0, 1, 0, 1});
    EXPECT_EQ(pixel(5, 5), 0x00FF00u) << "the nearer quad wrote no depth";
    // At 0.9 this quad lies behind the stored 0.07, so it shows only because the test is off.
    device.states().zEnable = false;
    fullQuad(0.9f, {1, 0, 1, 1});
    EXPECT_EQ(pixel(5, 5), 0xFF00FFu);
}

TEST_F(Raster, TextureModulatesAndAlphaTestDropsTheColourKey) {
    Image img(2, 1);
    img.at(0, 0) = 0xFF000000u;  // keyed to transparent
    img.at(1, 0) = 0xFF80FF40u;
    // The `true` turns opaque black into fully transparent zero while other texels keep their
    // value, as the next two checks confirm.
    Texture tex = Texture::fromImage(img, true);
    EXPECT_EQ(tex.level(0).at(0, 0), 0u);
    EXPECT_EQ(tex.level(0).at(1, 0), 0xFF80FF40u);
    // The device keeps the pointer, so the texture has to outlive the draws that use it.
    device.setTexture(0, &tex);
    // Blue lets a pixel that was skipped be told apart from one that was written with the keyed
    // texel's black.
    device.clear(0x0000FF);
    device.states().alphaTest = true;
    // u in 0.25 .. 0.25 samples texel 0's centre; 0.75 texel 1's.
    ClipVertex q[4] = {at(-1, -1, 0.5f, 1, {1, 0.5f, 1, 1}, 0.75f, 0), at(0, -1, 0.5f, 1, {1, 0.5f, 1, 1}, 0.75f, 0),
                       at(-1, 1, 0.5f, 1, {1, 0.5f, 1, 1}, 0.75f, 0), at(0, 1, 0.5f, 1, {1, 0.5f, 1, 1}, 0.75f, 0)};
    ASSERT_TRUE(device.drawClipVertices(PrimitiveKind::TriangleStrip, q, 4));
    // Green is 0xFF halved by the diffuse colour, 127.5 rounded to 0x80; red and blue are
    // multiplied by 1 and stay as in the texel.
    EXPECT_EQ(pixel(2, 4), 0x808040u) << "texture times diffuse";
    // Moves the quad to the right half of the screen and onto the keyed texel. Adding 1 to the
    // clip position is a shift of 1 after the division only because w is 1 here.
    for (ClipVertex& c : q) {
        c.u = 0.25f;
        c.pos.x += 1;
    }
    ASSERT_TRUE(device.drawClipVertices(PrimitiveKind::TriangleStrip, q, 4));
    EXPECT_EQ(pixel(12, 4), 0x0000FFu) << "the keyed texel fails the alpha test";
}

TEST_F(Raster, InterpolationIsPerspectiveCorrect) {
    device.clear(0);
    device.states().zEnable = false;
    // Left edge at w = 1 with red 0, right edge at w = 3 with red 1.
    ClipVertex q[4] = {at(-1, -1, 0.5f, 1, {0, 0, 0, 1}), at(1, -1, 0.5f, 3, {1, 0, 0, 1}),
                       at(-1, 1, 0.5f, 1, {0, 0, 0, 1}), at(1, 1, 0.5f, 3, {1, 0, 0, 1})};
    ASSERT_TRUE(device.drawClipVertices(PrimitiveKind::TriangleStrip, q, 4));
    // Pixel 7 is centred at s = 7.5 / 16 across the screen.
    double s = 7.5 / 16, t = (s / 3) / ((1 - s) / 1 + s / 3);
    // With s = 0.46875, t is 0.15625 / 0.6875, about 0.227, which gives a red value near 58.
    // Interpolating red without the division by w would give 0.46875 * 255, about 120.
    int red = static_cast<int>((pixel(7, 4) >> 16) & 0xFF);
    EXPECT_NEAR(red, t * 255, 2);
    EXPECT_LT(red, 100) << "affine interpolation would give about 120";
}

TEST_F(Raster, TrianglesThroughTheNearPlaneAreClipped) {
    device.clear(0);
    device.states().zEnable = false;
    // One vertex behind the eye (w < 0), two in front.
    ClipVertex a = at(-1, -1, 0.5f, 1, {1, 1, 1, 1});
    ClipVertex b = at(1, -1, 0.5f, 1, {1, 1, 1, 1});
    ClipVertex c;
    // Dividing by this negative w would put the vertex at y = -4, mirrored to below the screen, so
    // the triangle has to be cut before the division. On the way from `a`, z reaches 0 after a
    // third of the edge, where y is 0 and w is 0.5; a cut there runs along the middle of the
    // screen and leaves the lower half.
    c.pos = {0, 2, -1, -0.5f};
    c.color = {1, 1, 1, 1};
    ClipVertex tri[3] = {a, b, c};
    ASSERT_TRUE(device.drawClipVertices(PrimitiveKind::TriangleList, tri, 3));
    EXPECT_GT(device.stats().pixelsWritten, 0);
    EXPECT_LT(device.stats().pixelsWritten, 16 * 8);
    EXPECT_EQ(pixel(8, 7), 0xFFFFFFu) << "the part in front is drawn";
    EXPECT_EQ(pixel(8, 0), 0u) << "the part behind is not";
}

TEST_F(Raster, CullModesThrowAwayOneWinding) {
    struct Case {
        CullMode mode;
        bool clockwiseDrawn, counterDrawn;
    };
    // The mode names the winding that is thrown away, so CounterClockwise keeps the clockwise
    // triangle.
    for (Case c : {Case{CullMode::Off, true, true}, Case{CullMode::CounterClockwise, true, false},
                   Case{CullMode::Clockwise, false, true}}) {
        device.clear(0);
        device.resetStats();
        device.states().cull = c.mode;
        // On screen (y down): top left, top right, bottom left is clockwise.
        ClipVertex cw[3] = {at(-1, 1, 0.5f, 1, {1, 1, 1, 1}), at(1, 1, 0.5f, 1, {1, 1, 1, 1}),
                            at(-1, -1, 0.5f, 1, {1, 1, 1, 1})};
        ASSERT_TRUE(device.drawClipVertices(PrimitiveKind::TriangleList, cw, 3));
        // Counts triangles, not pixels, so the second draw at the same depth is judged by culling
        // and not by what the first one left in the frame.
        EXPECT_EQ(device.stats().trianglesDrawn == 1, c.clockwiseDrawn);
        // Swapping two corners reverses the winding and leaves the covered area as it was.
        std::swap(cw[1], cw[2]);
        device.resetStats();
        ASSERT_TRUE(device.drawClipVertices(PrimitiveKind::TriangleList, cw, 3));
        EXPECT_EQ(device.stats().trianglesDrawn == 1, c.counterDrawn);
    }
}

TEST(SoftwareDeviceDraw, RefusesBadIndexedDraws) {
    SoftwareDevice device(8, 8, {VertexProcessing::Software, fullCaps()});
    // One three-float position per vertex, 12 bytes apart. With three vertices in the buffer the
    // valid vertex numbers are 0 to 2.
    VertexLayout layout{12, {{VsUsage::Position, 0, 0, VertexElement::Type::Float3}}};
    VertexBuffer vb(layout, 3);
    IndexBuffer ib(3);
    ib.indices = {0, 1, 2};
    VsProgram program;
    EXPECT_FALSE(device.drawIndexed(PrimitiveKind::TriangleList, 0, 0, 1)) << "nothing set";
    device.setVertexShader(&program);
    device.setStreamSource(&vb);
    device.setIndices(&ib);
    // The accepted draw comes first to show that the program, stream and indices are sufficient,
    // so the refusals after it on this device come from the arguments alone.
    EXPECT_TRUE(device.drawIndexed(PrimitiveKind::TriangleList, 0, 0, 1));
    EXPECT_FALSE(device.drawIndexed(PrimitiveKind::TriangleList, 1, 0, 1)) << "index 2 + 1 is past the stream";
    // Two separate triangles need six indices and the buffer holds three.
    EXPECT_FALSE(device.drawIndexed(PrimitiveKind::TriangleList, 0, 0, 2)) << "more indices than there are";
    SoftwareDevice small(8, 8, {VertexProcessing::Software, describeAdapter("x").hardware});
    EXPECT_FALSE(small.drawIndexed(PrimitiveKind::TriangleStrip, 0, 0, 2000000)) << "over the primitive limit";
}

TEST(TextureChain, FullChainByMirroredTriangleFilter) {
    Texture t = Texture::fromImage(Image(512, 512, 0xFF404040u), true);
    // 512 is 2 to the ninth, so nine halvings follow the full-size level.
    EXPECT_EQ(t.levelCount(), 10);
    EXPECT_EQ(t.level(9).width, 1);
    EXPECT_EQ(t.level(9).at(0, 0), 0xFF404040u) << "a flat picture stays flat";
    // The longer side sets the length of the chain: 64 needs six halvings, and the height stays at
    // 1 once it gets there.
    EXPECT_EQ(Texture::fromImage(Image(64, 32), false).levelCount(), 7);

    Image row(4, 1);
    const uint32_t values[4] = {0, 0, 255, 255};
    for (int x = 0; x < 4; ++x) row.at(x, 0) = packArgb(255, static_cast<int>(values[x]), 0, 0);
    // The picture is one texel high, so only the horizontal weights can change the result.
    Image half = reduceTriangleMirror(row);
    ASSERT_EQ(half.width, 2);
    // (1 * p0 + 3 * p0 + 3 * p1 + 1 * p2) / 8 with p[-1] mirrored to p0; likewise p[4] to p3.
    EXPECT_EQ(channelR(half.at(0, 0)), 32);
    // (1 * 0 + 3 * 255 + 3 * 255 + 1 * 255) / 8 is 223.125; the last 255 is p3 again, mirrored in
    // place of p4.
    EXPECT_EQ(channelR(half.at(1, 0)), 223);
    EXPECT_EQ(channelA(half.at(0, 0)), 255);
}

TEST(TextureChain, SamplingWrapsAndFiltersBetweenTexels) {
    Image img(2, 2);
    img.at(0, 0) = img.at(0, 1) = 0xFF000000u;
    img.at(1, 0) = img.at(1, 1) = 0xFFFFFFFFu;
    Texture t = Texture::fromImage(img, false);
    // Two texels across have their centres at u = 0.25 and 0.75, where a sample is one texel
    // unmixed; u = 0.5 lies halfway and averages black and white.
    EXPECT_FLOAT_EQ(t.sample(0.25f, 0.25f, 0).x, 0);
    EXPECT_FLOAT_EQ(t.sample(0.75f, 0.25f, 0).x, 1);
    EXPECT_FLOAT_EQ(t.sample(0.5f, 0.5f, 0).x, 0.5f);
    // -0.25 wraps to 0.75, the white column; in the next check 1.25 and 3.25 both wrap to 0.25.
    EXPECT_FLOAT_EQ(t.sample(-0.25f, 0.25f, 0).x, 1) << "u wraps";
    EXPECT_FLOAT_EQ(t.sample(1.25f, 3.25f, 0).x, 0);
    // A 2 by 2 picture has two levels, so lod 5 reads the single averaged texel. Rounding to 8
    // bits moves it slightly off 0.5, hence the tolerance.
    EXPECT_NEAR(t.sample(0.25f, 0.25f, 5).x, 0.5f, 0.01) << "lod clamps to the last level";
}

// Samples between the last and the first texel of a row or column mix texels from
// both ends; every texel differs, so a wrong neighbour shows.
TEST(TextureChain, SamplesAcrossTheWrapMixTheTexelsOfBothEnds) {
    Image img(4, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) img.at(x, y) = packArgb(255, 20 + 30 * x + 100 * y, 0, 0);
    const Texture t = Texture::fromImage(img, false);
    struct Case {
        const char* name;
        float u, v;
        int texels[4][2];  // the four texels the sample mixes equally
    };
    const Case cases[] = {
        {"across the right edge", 0.0f, 0.5f, {{3, 0}, {0, 0}, {3, 1}, {0, 1}}},
        {"across the bottom edge", 0.5f, 0.0f, {{1, 1}, {2, 1}, {1, 0}, {2, 0}}},
        {"across both at the origin", 0.0f, 0.0f, {{3, 1}, {0, 1}, {3, 0}, {0, 0}}},
        {"across both at (1, 1)", 1.0f, 1.0f, {{3, 1}, {0, 1}, {3, 0}, {0, 0}}},
        {"inside, for comparison", 0.25f, 0.5f, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}},
    };
    for (const Case& c : cases) {
        float want = 0;
        // Across the right edge the reds are 110, 20, 210 and 120, which average to 115, or about
        // 0.451. Clamping at the edge instead of wrapping would mix only 20 and 120 and give about
        // 0.275.
        for (const auto& xy : c.texels) want += static_cast<float>(channelR(img.at(xy[0], xy[1]))) / 4 / 255;
        EXPECT_NEAR(t.sample(c.u, c.v, 0).x, want, 1e-5) << c.name;
    }
}

TEST(Timers, FireAtMostOncePerFrameAndReArmFromNow) {
    TimerSet timers;
    // Timer numbers run from 1 to 63, so 0 and 64 are refused, and so is an interval of zero.
    EXPECT_FALSE(timers.set(0, 1, true, 0));
    EXPECT_FALSE(timers.set(64, 1, true, 0));
    EXPECT_FALSE(timers.set(5, 0, true, 0));
    ASSERT_TRUE(timers.set(1, 0.01, true, 0));
    ASSERT_TRUE(timers.set(63, 0.5, false, 0));
    EXPECT_TRUE(timers.collectDue(0.009).empty());
    // A timer is due at exactly its time, not just after it; this call also re-arms it for 0.02.
    EXPECT_EQ(timers.collectDue(0.01), std::vector<int>{1});
    // The repeating timer has missed many intervals by now and still appears once. The result
    // lists the timers in ascending number.
    EXPECT_EQ(timers.collectDue(2.0), (std::vector<int>{1, 63})) << "an overdue timer fires once";
    EXPECT_FALSE(timers.armed(63)) << "a one-shot timer is gone";
    EXPECT_TRUE(timers.collectDue(2.005).empty()) << "re-armed at 2.0 + 0.01";
    EXPECT_EQ(timers.collectDue(2.01), std::vector<int>{1});
    timers.kill(1);
    EXPECT_TRUE(timers.collectDue(10).empty());
}

TEST(FontLookup, FindsAReadableFontFile) {
    // The lookup must produce a usable file even on a machine without the requested face, so the
    // test needs some suitable font installed.
    std::string file = locateFontFile("Tahoma", true);
    ASSERT_FALSE(file.empty()) << "fonts-dejavu-core or fonts-nanum should be installed";
    EXPECT_FALSE(fallbackFontFile(true).empty());
    FontRenderer font;
    EXPECT_TRUE(font.create(file, 24, true));
    EXPECT_GT(font.textWidth("Quorvane", 0.15f), 0.3f);
    // A file that cannot be opened has to be reported through the return value.
    EXPECT_FALSE(FontRenderer().create("/nonexistent/font.ttf", 24, true));
}

}  // namespace
}  // namespace tunnelux

namespace tunnelux {
namespace {

// Drawing two layers in one walk must leave the same colour and depth as drawing the
// first layer's triangles, changing states, texture and constants, and drawing them
// again, whether the walk is shared (same positions and colours, a first layer that
// replaces what it covers) or not.
class TwoLayers : public ::testing::Test {
protected:
    static constexpr int kW = 16, kH = 8;

    // Copied byte for byte into the vertex buffer, so the field order and size must agree with the
    // VertexLayout built in SetUp.
    struct Vertex {
        float x, y, z;
        uint32_t colour;
        float u, v;
    };

    void SetUp() override {
        // Constant c2 shifts the position and c1.zw shifts the texture coordinates. A second layer
        // that changes only c1 therefore covers the same pixels at the same depths, while one that
        // changes c2 moves.
        const char* text =
            "vs_1_1\n"
            "dcl_position v0\n"
            "dcl_color v6\n"
            "dcl_texcoord0 v7\n"
            "add oPos, v0, c2\n"
            "mov oD0, v6\n"
            "add oT0.xy, v7.xy, c1.zw\n";
        ASSERT_TRUE(VsAssembler::assemble(text, program).ok);
        // Three overlapping quads at different depths: far, near, then far again, so
        // the depth test both passes and fails within one draw.
        const float quads[3][5] = {{-1, -1, 0.3f, 0.6f, 0.7f}, {-0.6f, -0.8f, 0.6f, 1, 0.2f}, {0, -1, 1, 0.4f, 0.5f}};
        const uint32_t colours[3] = {0xFFFFFFFFu, 0xFF80C0FFu, 0xFFFF8040u};
        for (int q = 0; q < 3; ++q) {
            const float* r = quads[q];
            const float corner[4][2] = {{r[0], r[1]}, {r[2], r[1]}, {r[0], r[3]}, {r[2], r[3]}};
            // Texture coordinates follow the position and reach 1.4 in u, so the draws sample
            // across the wrap as well.
            for (int i = 0; i < 4; ++i)
                vertices.push_back({corner[i][0], corner[i][1], r[4], colours[q], (corner[i][0] + 1) * 0.7f,
                                    (corner[i][1] + 1) * 0.45f});
            uint16_t b = static_cast<uint16_t>(4 * q);
            // Both triangles of a quad have the same winding. The three quads make 18 indices, the
            // 6 triangles that the tests draw.
            for (uint16_t i : {0, 1, 2, 2, 1, 3}) indexList.push_back(static_cast<uint16_t>(b + i));
        }
        VertexLayout layout{sizeof(Vertex),
                            {{VsUsage::Position, 0, offsetof(Vertex, x), VertexElement::Type::Float3},
                             {VsUsage::Color, 0, offsetof(Vertex, colour), VertexElement::Type::Color},
                             {VsUsage::TexCoord, 0, offsetof(Vertex, u), VertexElement::Type::Float2}}};
        vb = std::make_unique<VertexBuffer>(layout, static_cast<int>(vertices.size()));
        // Copies as many bytes as the buffer holds, so its stride times its vertex count must not
        // exceed the size of `vertices`.
        std::memcpy(vb->bytes.data(), vertices.data(), vb->bytes.size());
        ib = std::make_unique<IndexBuffer>(static_cast<int>(indexList.size()));
        ib->indices = indexList;
        Image wall(8, 8), glow(4, 4);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) wall.at(x, y) = packArgb(255, 20 * x + 40, 30 * y, 200 - 20 * x);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                glow.at(x, y) = (x + y) % 3 == 0 ? 0xFF000000u : packArgb(255, 60 * x, 90, 50 * y);
        wallTexture = Texture::fromImage(wall, false);
        // Keyed, unlike the wall: the six black texels of the sixteen become transparent and fail
        // the additive layer's alpha test.
        glowTexture = Texture::fromImage(glow, true);
    }

    // Builds a fresh device in the same starting state on each call, so two runs can be compared.
    // It holds pointers to the fixture's program, buffers and textures, which must stay alive
    // while it draws.
    std::unique_ptr<SoftwareDevice> device(const RenderStates& first) {
        auto d = std::make_unique<SoftwareDevice>(kW, kH, CandidateDevice{VertexProcessing::Software, fullCaps()});
        d->clear(0x102030);
        d->setVertexShader(&program);
        d->setStreamSource(vb.get());
        d->setIndices(ib.get());
        d->setTexture(0, &wallTexture);
        d->setVertexShaderConstant(1, {0, 0, 0.1f, 0});
        d->setVertexShaderConstant(2, {0, 0, 0, 0});
        d->states() = first;
        return d;
    }

    VsProgram program;
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indexList;
    std::unique_ptr<VertexBuffer> vb;
    std::unique_ptr<IndexBuffer> ib;
    Texture wallTexture, glowTexture;
};

TEST_F(TwoLayers, OneWalkDrawsWhatTwoDrawsDo) {
    RenderStates wall;  // depth test and writes, no blending: replaces what it covers
    // The second layer keeps the depth test, and its fragments have the same depth as the wall
    // just drawn, so they rely on equal depths passing.
    RenderStates additive = wall;
    additive.alphaBlend = true;
    additive.srcBlend = additive.destBlend = BlendFactor::One;
    additive.alphaTest = true;
    // Blending the first layer rules out a shared walk. Where the quad at 0.7 is later covered by
    // the one at 0.2, the farther glow would already be added and would shine through, whereas in
    // two draws it fails the depth test. A wall that replaces what it covers wipes that glow out.
    RenderStates blendedWall = additive;
    blendedWall.alphaTest = false;
    struct Case {
        const char* name;
        RenderStates first, second;
        // The first entry has to be register 1, because the check after the draw compares that
        // register with constants[0].
        std::vector<std::pair<int, Vec4>> constants;
    };
    // In the row with 4e7, the shift times the glow's width of 4 texels is 1.6e8, beyond the 1e8
    // its name mentions.
    const Case cases[] = {
        {"shared walk: glow added over the wall", wall, additive, {{1, {0, 0, 0.35f, 0.6f}}}},
        {"shared walk: second layer replaces", wall, wall, {{1, {0, 0, 0.5f, 0.25f}}}},
        {"shared walk: glow beyond 1e8 texels samples nothing", wall, additive, {{1, {0, 0, 4e7f, 0.6f}}}},
        {"blended first layer: two walks", blendedWall, additive, {{1, {0, 0, 0.35f, 0.6f}}}},
        {"second layer moved: two walks", wall, additive, {{1, {0, 0, 0.35f, 0.6f}}, {2, {0.25f, 0, 0, 0}}}},
    };
    for (const Case& c : cases) {
        // The reference: two full draws, with texture, states and constants changed in between.
        auto twice = device(c.first);
        ASSERT_TRUE(twice->drawIndexed(PrimitiveKind::TriangleList, 0, 0, 6)) << c.name;
        twice->setTexture(0, &glowTexture);
        twice->states() = c.second;
        for (const auto& [reg, value] : c.constants) twice->setVertexShaderConstant(reg, value);
        ASSERT_TRUE(twice->drawIndexed(PrimitiveKind::TriangleList, 0, 0, 6)) << c.name;

        auto once = device(c.first);
        LayerChange second{&glowTexture, c.second, c.constants};
        ASSERT_TRUE(once->drawIndexedTwoLayers(PrimitiveKind::TriangleList, 0, 0, 6, second)) << c.name;

        // Colours and depths must match exactly, without a tolerance, so a shared walk has to use
        // the same arithmetic as separate draws.
        for (int p = 0; p < kW * kH; ++p) {
            ASSERT_EQ(once->frame().color[p], twice->frame().color[p])
                << c.name << ": pixel " << p % kW << "," << p / kW;
            ASSERT_EQ(once->frame().depth[p], twice->frame().depth[p])
                << c.name << ": depth " << p % kW << "," << p / kW;
        }
        EXPECT_EQ(once->texture(0), &glowTexture) << c.name << ": the second layer's texture stays set";
        // Whichever way the layers were drawn, the device must end in the second layer's state, as
        // it would after two ordinary draws.
        EXPECT_FLOAT_EQ(once->vertexShaderConstant(1).z, c.constants[0].second.z) << c.name;
        EXPECT_EQ(once->states().alphaBlend, c.second.alphaBlend) << c.name;
    }
    // Something of both layers shows: the glow added where its texels are not keyed out.
    auto check = device(wall);
    ASSERT_TRUE(check->drawIndexed(PrimitiveKind::TriangleList, 0, 0, 6));
    auto both = device(wall);
    ASSERT_TRUE(
        both->drawIndexedTwoLayers(PrimitiveKind::TriangleList, 0, 0, 6, {&glowTexture, additive, cases[0].constants}));
    // Counts pixels that differ from the wall drawn alone. It guards against the comparison above
    // passing merely because the second layer drew nothing in either run.
    long brighter = 0;
    for (int p = 0; p < kW * kH; ++p) brighter += both->frame().color[p] != check->frame().color[p] ? 1 : 0;
    EXPECT_GT(brighter, kW * kH / 4);
    EXPECT_LT(brighter, kW * kH) << "keyed texels add nothing";
}

TEST_F(TwoLayers, RefusedDrawStillAppliesTheSecondLayer) {
    auto d = device(RenderStates{});
    LayerChange second{&glowTexture, RenderStates{}, {{1, {0, 0, 0.5f, 0.5f}}}};
    // Seven triangles need 21 indices and the buffer holds 18. Nothing is drawn, but the texture
    // change still takes effect, so later draws find the second layer's texture set even after a
    // refusal.
    EXPECT_FALSE(d->drawIndexedTwoLayers(PrimitiveKind::TriangleList, 0, 0, 7, second))
        << "more indices than there are";
    EXPECT_EQ(d->texture(0), &glowTexture);
    EXPECT_EQ(d->stats().pixelsWritten, 0);
}

}  // namespace
}  // namespace tunnelux
