// A whole frame of the scene through the memory-frame path, judged by measured
// properties: the tunnel fills the view in its lit colours, the texts sit where the
// overlay puts them, and the sprites show where their objects project.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tunnel_scene.h"

namespace tunnelux {
namespace {

constexpr int kWidth = 320, kHeight = 200;
constexpr double kFps = 25, kSeconds = 2.0;

struct Rendered {
    FrameBuffer frame;
    std::vector<SceneObject> sprites;  // those drawn in the last frame
    Mat4 view, projection;
};

// Runs a scene from 0 to kSeconds; `noText` gives it an unusable font, `hideSprites`
// hides the sprites that exist before the last frame.
Rendered render(bool noText, bool hideSprites) {
    ManualTimeSource time;
    CountingSleeper sleeper;
    TunnelScene scene;
    scene.setTimeSource(&time);
    scene.setSleeper(&sleeper);
    scene.seedRandom(7);
    scene.setClearColour(0x000000);
    if (noText) scene.setFontFile("/nonexistent/font.ttf");
    Rendered r;
    if (!scene.configure() || !scene.createDevice(kWidth, kHeight, describeAdapter(kSoftwareAdapterName))) return r;
    int frames = static_cast<int>(kSeconds * kFps);
    for (int f = 1; f <= frames; ++f) {
        time.set(f / kFps);
        if (f == frames) {
            for (auto& o : scene.objects())
                if (o->spriteTemplate >= 0) {
                    if (hideSprites) o->visible = false;
                    else r.sprites.push_back(*o);
                }
        }
        if (!scene.renderFrame()) return r;
    }
    r.frame = scene.device()->frame();
    r.view = scene.camera().view();
    r.projection = scene.camera().projection(static_cast<float>(kWidth) / kHeight);
    return r;
}

struct Box {
    int x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1;
    int count = 0;
    void add(int x, int y) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
        ++count;
    }
};

class RenderedFrame : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        full = new Rendered(render(false, false));
        noText = new Rendered(render(true, false));
        noSprites = new Rendered(render(false, true));
    }
    static void TearDownTestSuite() {
        delete full;
        delete noText;
        delete noSprites;
    }
    static Rendered* full;
    static Rendered* noText;
    static Rendered* noSprites;

    static uint32_t px(const Rendered& r, int x, int y) { return r.frame.color[static_cast<size_t>(y) * kWidth + x]; }

    // The pixels of `a` that differ from `b` inside the rows y0..y1.
    static Box differences(const Rendered& a, const Rendered& b, int y0, int y1) {
        Box box;
        for (int y = y0; y <= y1; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (px(a, x, y) != px(b, x, y)) box.add(x, y);
        return box;
    }
};

Rendered* RenderedFrame::full = nullptr;
Rendered* RenderedFrame::noText = nullptr;
Rendered* RenderedFrame::noSprites = nullptr;

TEST_F(RenderedFrame, TunnelFillsTheViewInItsLitColours) {
    ASSERT_EQ(full->frame.width, kWidth);
    long background = 0, redNotOnTop = 0;
    std::vector<int> reds;
    double lumSum = 0, lumSq = 0;
    for (uint32_t c : noText->frame.color) {
        int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        background += c == 0 ? 1 : 0;
        reds.push_back(r);
        redNotOnTop += std::max(g, b) >= r ? 1 : 0;
        double lum = (r + g + b) / 3.0;
        lumSum += lum;
        lumSq += lum * lum;
    }
    double n = kWidth * kHeight;
    EXPECT_LT(background / n, 0.2) << "the tunnel covers most of the view";
    // The lit colour saturates to (0.5, 1, 1): red gets half of what the wall (grey up to
    // 90) and the glow (up to 235) give, green and blue all of it.
    std::sort(reds.begin(), reds.end());
    EXPECT_LE(reds[reds.size() * 97 / 100], 165);
    EXPECT_GT(redNotOnTop / n, 0.9);
    double mean = lumSum / n, deviation = std::sqrt(lumSq / n - mean * mean);
    EXPECT_GT(deviation, 12) << "the wall and glow make a pattern, not a flat fill";
    EXPECT_GT(mean, 40);
}

TEST_F(RenderedFrame, TextsAppearWhereTheOverlayPutsThem) {
    // Rows: "Quorvane" from y = 0.65 (row 35) down by its cell (0.15 +- 0.05 -> 10 to 20 rows);
    // the maker from y = -0.45 (row 145), 8 rows; the counter in the top left corner.
    Box counter = differences(*full, *noText, 0, 12);
    Box name = differences(*full, *noText, 30, 60);
    Box maker = differences(*full, *noText, 140, 160);
    ASSERT_GT(counter.count, 20);
    EXPECT_LT(counter.x1, 120) << "the counter stays in the left corner";
    EXPECT_LE(counter.x0, 8);
    ASSERT_GT(name.count, 150);
    EXPECT_NEAR((name.x0 + name.x1) / 2.0, kWidth / 2.0, 6) << "the name is centred";
    EXPECT_GT(name.x1 - name.x0, 80);
    ASSERT_GT(maker.count, 150);
    EXPECT_NEAR((maker.x0 + maker.x1) / 2.0, kWidth / 2.0, 6) << "the maker is centred";
    EXPECT_GT(maker.x1 - maker.x0, name.x1 - name.x0) << "19 narrower letters against 8 wider ones";
    EXPECT_GE(maker.y0, 144);
    EXPECT_LE(maker.y1, 156);
    // Nothing else changes: the rows between the texts are the same with and without a font.
    EXPECT_EQ(differences(*full, *noText, 80, 130).count, 0);
    // The maker's colour 0x80FA1E1E: half red over the cyan tunnel leaves red on top.
    long redder = 0;
    for (int y = maker.y0; y <= maker.y1; ++y)
        for (int x = maker.x0; x <= maker.x1; ++x) {
            uint32_t a = px(*full, x, y), b = px(*noText, x, y);
            if (a != b && ((a >> 16) & 0xFF) > ((b >> 16) & 0xFF)) ++redder;
        }
    EXPECT_GT(redder, maker.count * 3 / 4);
}

TEST_F(RenderedFrame, SpritesLightUpWhereTheirObjectsProject) {
    int onScreen = 0, lit = 0;
    for (const SceneObject& s : full->sprites) {
        Vec4 clip = transform(transform({s.position.x, s.position.y, s.position.z, 1}, full->view), full->projection);
        if (clip.w <= 0) continue;
        int x = static_cast<int>((clip.x / clip.w + 1) / 2 * kWidth);
        int y = static_cast<int>((1 - clip.y / clip.w) / 2 * kHeight);
        if (x < 4 || y < 4 || x >= kWidth - 4 || y >= kHeight - 4) continue;
        if (s.age > 0.2f * s.life) continue;  // every course fades to black towards the end
        ++onScreen;
        bool brighter = false;  // additive drawing only ever brightens
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx) {
                uint32_t a = px(*full, x + dx, y + dy), b = px(*noSprites, x + dx, y + dy);
                int sa = static_cast<int>(((a >> 16) & 0xFF) + ((a >> 8) & 0xFF) + (a & 0xFF));
                int sb = static_cast<int>(((b >> 16) & 0xFF) + ((b >> 8) & 0xFF) + (b & 0xFF));
                EXPECT_GE(sa, sb);
                brighter = brighter || sa > sb;
            }
        lit += brighter ? 1 : 0;
    }
    ASSERT_GE(onScreen, 1) << "seed 7 puts young sprites in view";
    EXPECT_EQ(lit, onScreen);
}

}  // namespace
}  // namespace tunnelux
