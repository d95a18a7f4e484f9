// The tunnel's geometry, its shader constants per frame, and the glow change rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "media_store.h"
#include "scene_object.h"
#include "scripted_random.h"
#include "tunnel_renderer.h"
#include "tunnel_scene.h"

namespace tunnelux {
namespace {

// Fills a tunnel renderer's vertex and index buffers in memory, then draws on a software device
// and reads back the shader constants and states it left there. The geometry fixture needs no
// device; the constants fixture adds one and a placed carrier, and the drawing fixture adds media
// on top of that. Time and random draws enter through the frame context, so a glow change can be
// forced or ruled out at an exact moment.
constexpr double kPi = 3.14159265358979323846;

class TunnelGeometry : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so the renderer must stand before the
    // buffers, which take their sizes from its setup.
    TunnelRenderer renderer{20, 20, {4, 1, 2, 3, 8}, 0x10FF00FF, 10};
    VertexBuffer vb{tunnelVertexLayout(), renderer.setup().vertexCount};
    IndexBuffer ib{renderer.setup().indexCount};

    void SetUp() override { renderer.fillGeometry(vb, ib); }

    // Copies the vertex out of the raw bytes, which works only while TunnelVertex is as large as
    // the layout's stride: nine 4-byte fields make 36 bytes.
    TunnelVertex vertex(int k) const {
        TunnelVertex v;
        std::memcpy(&v, vb.bytes.data() + static_cast<size_t>(k) * sizeof v, sizeof v);
        return v;
    }
};

// Twenty steps each way need 21 x 21 = 441 vertices. Each of the 20 bands between rings takes 2 x
// 21 indices, 840 in all, and a strip of n indices draws n - 2 triangles.
TEST_F(TunnelGeometry, HasOneStripOf838TrianglesOver441Vertices) {
    EXPECT_EQ(renderer.setup().vertexCount, 441);
    EXPECT_EQ(renderer.setup().indexCount, 840);
    EXPECT_EQ(renderer.setup().kind, PrimitiveKind::TriangleStrip);
    EXPECT_EQ(renderer.primitiveCount(), 838);
    EXPECT_EQ(vb.layout.stride, 36);
    EXPECT_EQ(vb.bytes.size(), 441u * 36u);
}

TEST_F(TunnelGeometry, StripZigZagsBetweenNeighbouringRings) {
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j <= 20; ++j) {
            // Each pair joins a vertex to the one at the same angle in the next ring, 21 further
            // on. The last pair sits at 838 and 839 and holds 419 and 440.
            size_t at = static_cast<size_t>(2 * (i * 21 + j));
            int k = i * 21 + j;
            ASSERT_EQ(ib.indices[at], k) << "ring " << i << " vertex " << j;
            ASSERT_EQ(ib.indices[at + 1], k + 21) << "ring " << i << " vertex " << j;
        }
    EXPECT_EQ(ib.indices.front(), 0);
    EXPECT_EQ(ib.indices.back(), 440);
}

TEST_F(TunnelGeometry, RingsFormAFunnelWithTheRingNumberInRed) {
    EXPECT_EQ(renderer.tint(), 0x100000FFu) << "the red byte of 0x10FF00FF is cleared";
    for (int i : {0, 1, 10, 19, 20})
        for (int j : {0, 5, 13, 20}) {
            TunnelVertex v = vertex(i * 21 + j);
            // The radius shrinks evenly from 1 at ring 0 to 0 at ring 20, while z follows a cosine
            // from 1 to -1.
            double rho = 1.0 - i / 20.0, a = j * 2 * kPi / 20;
            EXPECT_NEAR(v.x, rho * std::sin(a), 1e-6);
            EXPECT_NEAR(v.y, rho * std::cos(a), 1e-6);
            EXPECT_NEAR(v.z, std::cos(i * kPi / 20), 1e-6);
            EXPECT_EQ(v.nx, v.x);
            EXPECT_EQ(v.ny, v.y);
            EXPECT_EQ(v.nz, v.z);
            EXPECT_EQ(v.colour, 0x100000FFu | (static_cast<uint32_t>(i) << 16));
            // Round the ring u runs from 0 to -1. Vertices 0 and 20 share a place but not a u, so
            // a ring of 20 segments needs 21 vertices.
            EXPECT_FLOAT_EQ(v.u, -j / 20.0f);
            EXPECT_FLOAT_EQ(v.v, i / 20.0f);
        }
    // The seam vertex repeats the first of its ring in position.
    EXPECT_NEAR(vertex(20).x, vertex(0).x, 1e-6);
    EXPECT_NEAR(vertex(20).y, vertex(0).y, 1e-6);
    EXPECT_FLOAT_EQ(vertex(20 * 21).x, 0);  // the tip has radius 0
}

// The constants of a frame, read back from the device.
class TunnelConstants : public ::testing::Test {
protected:
    TunnelRenderer renderer{20, 20, {4, 1, 2, 3, 8}, 0x10FF00FF, 10};
    VertexBuffer vb{tunnelVertexLayout(), renderer.setup().vertexCount};
    IndexBuffer ib{renderer.setup().indexCount};
    SoftwareDevice device{32, 20, {VertexProcessing::Software, describeAdapter(kSoftwareAdapterName).hardware}};
    SceneObject carrier;

    void SetUp() override {
        renderer.fillGeometry(vb, ib);
        carrier.position = {0, 0, 50};
        carrier.scale = {60, 60, 200};
        carrier.angle = {0, static_cast<float>(kPi), 0};
    }
};

TEST_F(TunnelConstants, RingOffsetsFollowTheBendingCurves) {
    for (double t : {0.0, 1.7, 12.25, 400.0}) {
        FrameContext frame;
        frame.appTime = t;
        renderer.setConstants(device, carrier, frame);
        double e = t / 4, g = 2 + 0.15 * std::sin(2 * e), l = 5 + 0.2 * std::cos(1.5 * e);
        for (int i = 0; i <= 20; ++i) {
            // The offset grows with the square of the ring number: 0 at ring 0, 1 at ring 10 and 4
            // at ring 20. Registers c20 to c40 hold one bend each.
            double s = e + 0.005 * i, o = 0.01 * i * i;
            Vec4 c = device.vertexShaderConstant(20 + i);
            ASSERT_NEAR(c.x, o * std::cos(s * g), 1e-5) << "t " << t << " ring " << i;
            ASSERT_NEAR(c.y, o * std::sin(s * l + 5), 1e-5) << "t " << t << " ring " << i;
            ASSERT_EQ(c.z, 0);
            ASSERT_EQ(c.w, 0);
        }
        EXPECT_EQ(device.vertexShaderConstant(20).x, 0) << "the front ring stays in place";
    }
}

TEST_F(TunnelConstants, TransformAndLightRegisters) {
    FrameContext frame;
    frame.appTime = 2;
    frame.view = lookAtLH({-20, 24, -160}, {50, 50, 0}, {0, 1, 0});
    frame.projection = perspectiveFovLH(static_cast<float>(kPi / 4), 1.6f, 1, 20000);
    renderer.setConstants(device, carrier, frame);
    // Points are row vectors, so the world matrix comes first. Each register holds a column of the
    // product, hence the swapped indices below: a dot product with c4 gives the transformed x.
    Mat4 wvp = carrier.world() * frame.view * frame.projection;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(device.vertexShaderConstant(4 + r)[c], wvp.m[c][r], 1e-4) << "c" << 4 + r << "[" << c << "]";
    // A model point through c4..c7 lands where the matrices put it.
    Vec4 p{0.3f, -0.2f, 0.5f, 1};
    Vec4 expected = transform(p, wvp);
    for (int r = 0; r < 4; ++r) {
        Vec4 row = device.vertexShaderConstant(4 + r);
        EXPECT_NEAR(p.x * row.x + p.y * row.y + p.z * row.z + p.w * row.w, expected[r], 1e-3);
    }
    Vec4 c10 = device.vertexShaderConstant(10), c11 = device.vertexShaderConstant(11),
         c12 = device.vertexShaderConstant(12);
    EXPECT_EQ(c10.x, 1); EXPECT_EQ(c10.y, 1); EXPECT_EQ(c10.z, 1); EXPECT_EQ(c10.w, 0);
    EXPECT_EQ(c11.x, 0); EXPECT_EQ(c11.y, 0); EXPECT_FLOAT_EQ(c11.z, 2); EXPECT_FLOAT_EQ(c11.w, 16.0f / 255);
    EXPECT_EQ(c12.x, 0.5f); EXPECT_EQ(c12.y, 1.5f); EXPECT_EQ(c12.z, 1.5f); EXPECT_EQ(c12.w, 0.5f);
}

// Fakes the media the renderer draws with and records the constants of each pass.
class TunnelDraw : public TunnelConstants {
protected:
    MediaStore media;
    std::vector<std::string> log;

    // GoogleTest calls only the most derived SetUp, so the base one is called by hand. The media
    // must exist before restore is given them.
    void SetUp() override {
        TunnelConstants::SetUp();
        media.configure(ResourceModule::builtIn(), TunnelScene::mediaTable());
        ASSERT_TRUE(media.createAll(log));
        ASSERT_TRUE(renderer.restore(media, 0.0, log));
    }

    bool drawAt(double t, RandomSource& random) {
        FrameContext frame;
        frame.appTime = t;
        frame.random = &random;
        frame.media = &media;
        frame.view = lookAtLH({-20, 24, -160}, {50, 50, 0}, {0, 1, 0});
        frame.projection = perspectiveFovLH(static_cast<float>(kPi / 4), 1.6f, 1, 20000);
        return renderer.render(device, carrier, frame);
    }
};

TEST_F(TunnelDraw, SecondPassSlidesTheGlowAndLeavesBlendingOff) {
    // The top draw makes the wait 1.2 s, so 0 and 0.5 s are too early. At 3.25 s the second draw
    // gives 20, not 0, and the glow stays on media 1.
    ScriptedRandom random({32767});
    for (double t : {0.0, 0.5, 3.25}) {
        ASSERT_TRUE(drawAt(t, random));
        double k = 1.2 * t + 0.5;
        Vec4 c0 = device.vertexShaderConstant(0), c1 = device.vertexShaderConstant(1);
        EXPECT_EQ(c0.z, 1);
        EXPECT_EQ(c0.w, 255);
        EXPECT_EQ(c1.x, 1);
        EXPECT_EQ(c1.y, 0.5f);
        EXPECT_NEAR(c1.z, k * 10 / 13, 1e-5);
        EXPECT_NEAR(c1.w, k / 3, 1e-5);
        EXPECT_FALSE(device.states().alphaBlend);
        EXPECT_FALSE(device.states().alphaTest);
        EXPECT_EQ(device.texture(0), media.texture(1)) << "the glow is left in stage 0";
    }
}

TEST_F(TunnelDraw, GlowNeverChangesWithinATenthOfASecond) {
    // Draws that always allow a change: r = 0 (shortest wait), r' = 0 (the one in forty).
    ScriptedRandom always({0});
    EXPECT_EQ(renderer.lastGlowChange(), 0.0);
    // The wait must be exceeded, not just reached: with r = 0 it is 0.1 s, so the frame at 0.1 s
    // brings no change and the one at 0.11 s does.
    for (int i = 0; i <= 10; ++i) {
        double t = i * 0.01;
        ASSERT_TRUE(drawAt(t, always));
        ASSERT_EQ(renderer.glowMedia(), 1) << "changed at " << t;
    }
    ASSERT_TRUE(drawAt(0.11, always));
    EXPECT_EQ(renderer.lastGlowChange(), 0.11);
    EXPECT_EQ(renderer.glowMedia(), 1) << "r'' = 0 picks media 1";
    ASSERT_TRUE(drawAt(0.2, always));
    EXPECT_EQ(renderer.lastGlowChange(), 0.11) << "0.09 s after the last change";
}

TEST_F(TunnelDraw, GlowChoiceFollowsTheThreeDraws) {
    struct Case {
        std::vector<int> draws;
        double t;
        bool changes;
        int media;
    };
    // The wait is 0.1 + r * 1.1 / 32767 s. Then r' * 20 / 32767 must round to 0, which holds up to
    // r' = 819, one draw in forty, because 0 gets half the width of the inner results. Last, r'' *
    // 3 / 32767 rounds to a place in the list 1, 2, 3, 8.
    const Case cases[] = {
        {{32767, 0, 0}, 1.19, false, 1},      // wait 1.2 s not over
        {{32767, 0, 32767}, 1.21, true, 8},   // r'' = 32767 -> 3 -> media 8
        {{0, 820, 16384}, 0.2, false, 1},     // r' * 20 / 32767 = 0.5004 rounds to 1
        {{0, 818, 16384}, 0.2, true, 3},      // 0.4993 rounds to 0; r'' gives 1.5 -> 2 -> media 3
        {{0, 0, 5460}, 0.2, true, 1},         // 0.4999 -> 0 -> media 1
        {{0, 0, 5462}, 0.2, true, 2},         // 0.50005 -> 1 -> media 2
    };
    for (const Case& c : cases) {
        // Puts back both the time of the last change and media 1. The third case relies on it: it
        // expects media 1 without a change, right after a case that ended on media 8.
        renderer.start(0.0);
        ScriptedRandom random(c.draws);
        ASSERT_TRUE(drawAt(c.t, random));
        EXPECT_EQ(renderer.lastGlowChange() == c.t, c.changes) << "draws " << c.draws[0] << "," << c.draws[1];
        EXPECT_EQ(renderer.glowMedia(), c.media) << "draws " << c.draws[0] << "," << c.draws[1] << "," << c.draws[2];
        // Draws are taken only when needed: one while the wait runs, a second once it is over, and
        // a third when the second allows the change.
        EXPECT_EQ(random.used, c.changes ? 3u : (c.t > 0.1 + c.draws[0] * 1.1 / 32767 ? 2u : 1u));
    }
}

}  // namespace
}  // namespace tunnelux
