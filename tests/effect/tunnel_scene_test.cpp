// The tunnel scene's steps on injected time, sleeps and random draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "frame_pacer.h"
#include "media_store.h"
#include "scripted_random.h"
#include "tunnel_scene.h"

namespace tunnelux {
namespace {

// Drives a scene frame by frame on a clock that moves only when a test or a fake sleeper moves it,
// with scripted numbers in place of chance, so spawns, sleeps and frame rates can be foretold. The
// fixture lends its clock and sleeper to the scene; configuring it and creating its device must
// come before frames or timer events. Separate tests cover frame pacing, sprite colours, the text
// overlay, the media and the camera, and one breaks a shader to see device creation fail.
constexpr double kPi = 3.14159265358979323846;

// A scene on a hand-driven clock, with a small frame so frames are cheap.
class SceneFixture : public ::testing::Test {
protected:
    ManualTimeSource time;
    CountingSleeper sleeper;
    TunnelScene scene;

    // The clock is handed over first because application time counts from here: after a start at
    // 100 s, 101.5 s reads as 1.5. The hardware flag must be set before configure, which turns it
    // into the requirement level. An ASSERT that fails here leaves this helper, not the calling
    // test.
    void start(int hardwareFlag = 1, int width = 64, int height = 40) {
        scene.setTimeSource(&time);
        scene.setSleeper(&sleeper);
        scene.setHardwareFlag(hardwareFlag);
        ASSERT_TRUE(scene.configure());
        ASSERT_TRUE(scene.createDevice(width, height, describeAdapter(kSoftwareAdapterName)));
    }

    // Sprites are told from the tunnel's carrier by a template number of 0 or more.
    size_t spriteCount() const {
        size_t n = 0;
        for (const auto& o : scene.objects()) n += o->spriteTemplate >= 0 ? 1 : 0;
        return n;
    }
};

TEST_F(SceneFixture, ConfigurationSetsTheWindowAndTheLevel) {
    start(1);
    EXPECT_EQ(scene.settings().title, TunnelScene::kTitle);
    EXPECT_TRUE(scene.settings().windowed);
    EXPECT_EQ(scene.settings().width, 320);
    EXPECT_EQ(scene.settings().height, 200);
    EXPECT_FALSE(scene.settings().resizableFrame);
    EXPECT_FALSE(scene.settings().startPicture);
    EXPECT_EQ(scene.settings().requirementLevel, 2);
    scene.setHardwareFlag(0);
    ASSERT_TRUE(scene.configure());
    EXPECT_EQ(scene.settings().requirementLevel, 0);
}

TEST_F(SceneFixture, InitialisationBuildsTheTunnelLightAndTemplates) {
    start();
    ASSERT_EQ(scene.objects().size(), 1u);
    const SceneObject& carrier = *scene.objects()[0];
    EXPECT_EQ(carrier.renderer, scene.tunnel());
    EXPECT_EQ(carrier.position.z, 50);
    EXPECT_EQ(carrier.scale.x, 60);
    EXPECT_EQ(carrier.scale.z, 200);
    EXPECT_FLOAT_EQ(carrier.angle.y, static_cast<float>(kPi));
    EXPECT_LT(carrier.life, 0);
    ASSERT_EQ(scene.lights().size(), 1u);
    const DirectionalLight& l = scene.lights()[0];
    EXPECT_TRUE(l.enabled);
    EXPECT_EQ(l.direction.x, -1);
    EXPECT_EQ(l.direction.z, 2);
    EXPECT_NEAR(l.diffuse.x, 50.0 / 255, 1e-6);
    EXPECT_EQ(l.diffuse.y, 0);
    // A light channel is the colour byte over 255, scaled again by 50 / 255: 0x40 gives 64 * 50 /
    // 65025, about 0.049.
    EXPECT_NEAR(l.specular.y, 0x40 * 50.0 / 255 / 255, 1e-6);
    EXPECT_NEAR(l.ambient.z, 0x30 * 50.0 / 255 / 255, 1e-6);
    // Each pair is a texture's media number and a colour course: 0 fades through red, 1 through
    // blue, 2 through green. Order matters, since a random draw picks the template by its index, 0
    // to 10.
    const int expected[11][2] = {{5, 0}, {6, 2}, {7, 1}, {5, 2}, {6, 0}, {7, 0},
                                 {6, 1}, {7, 2}, {9, 2}, {9, 0}, {9, 0}};
    ASSERT_EQ(scene.spriteTemplates().size(), 11u);
    for (size_t i = 0; i < 11; ++i) {
        EXPECT_EQ(scene.spriteTemplates()[i].textureMedia, expected[i][0]) << i;
        EXPECT_EQ(scene.spriteTemplates()[i].course, expected[i][1]) << i;
    }
    EXPECT_TRUE(scene.camera().perspective);
    EXPECT_EQ(scene.frameCounter(), 0);
}

TEST_F(SceneFixture, FrameMoveSetsTheCameraAndSleepsThreeFramesInFive) {
    start();
    std::vector<int> sleptAt;
    // Counted from 1, the frames whose number leaves 0, 1 or 2 when divided by 5 sleep for 1 ms,
    // so ten frames make six calls and 6 ms.
    for (int f = 1; f <= 10; ++f) {
        int before = sleeper.calls;
        scene.frameMove(0, 0);
        if (sleeper.calls > before) sleptAt.push_back(f);
    }
    EXPECT_EQ(sleptAt, (std::vector<int>{1, 2, 5, 6, 7, 10}));
    EXPECT_EQ(sleeper.totalMs, 6);
    EXPECT_EQ(scene.camera().eye.x, -20);
    EXPECT_EQ(scene.camera().eye.y, 24);
    EXPECT_EQ(scene.camera().eye.z, -160);
    EXPECT_EQ(scene.camera().target.x, 50);
    EXPECT_EQ(scene.camera().target.y, 50);
    EXPECT_EQ(scene.camera().up.y, 1);
}

TEST_F(SceneFixture, TimerSpawnsSpritesFromTheDraws) {
    start();
    // First sprite: every draw 16384 (about one half); then r = 32767 decides against a second.
    ScriptedRandom random({0, 32767, 16384, 16384, 16384, 0, 32767, 0, 16384, 32767});
    scene.setRandom(&random);
    scene.timerEvent(1);
    ASSERT_EQ(spriteCount(), 1u);
    const SceneObject& s = *scene.objects().back();
    EXPECT_FLOAT_EQ(s.position.x, -250);
    EXPECT_FLOAT_EQ(s.position.y, 300);
    EXPECT_EQ(s.spriteTemplate, 5);                                    // 16384 * 10 / 32767 = 5.0002
    // Life runs from 0.8 to 2 s and the scale from 5 to 35; the middle draw gives about 1.4 s and
    // 20.
    EXPECT_NEAR(s.life, 16384 * 1.2 / 32767 + 0.8, 1e-6);
    EXPECT_FLOAT_EQ(s.scale.x, 16384 * 30.0f / 32767 + 5);
    EXPECT_EQ(s.scale.x, s.scale.y);
    EXPECT_EQ(s.scale.z, 1);
    EXPECT_FLOAT_EQ(s.mass, -250);
    EXPECT_FLOAT_EQ(s.velocity.x, 200);
    EXPECT_FLOAT_EQ(s.velocity.y, -200);
    EXPECT_NEAR(s.angularVelocity.z, 16384 * 10 * kPi / 32767 - 5 * kPi, 1e-4);
    EXPECT_TRUE(s.active);
    EXPECT_TRUE(s.visible);
    EXPECT_EQ(random.used, 10u);
}

TEST_F(SceneFixture, SecondSpriteSpinsWithinThreePi) {
    start();
    // Draw 10 is 27305: 27305 * 3 / 32767 = 2.49993 rounds to 2, below 3, so a second sprite.
    std::vector<int> draws(9, 0);
    draws.push_back(27305);
    // The second sprite takes nine draws of its own, with no further check after it. Top draws
    // give it a spin of 3 pi, where the first sprite's range would reach 5 pi.
    for (int i = 0; i < 9; ++i) draws.push_back(32767);
    ScriptedRandom random(draws);
    scene.setRandom(&random);
    scene.timerEvent(1);
    ASSERT_EQ(spriteCount(), 2u);
    EXPECT_NEAR(scene.objects()[1]->angularVelocity.z, -5 * kPi, 1e-4);
    EXPECT_NEAR(scene.objects()[2]->angularVelocity.z, 3 * kPi, 1e-4);
    EXPECT_EQ(scene.objects()[2]->spriteTemplate, 10);
    // 27306 gives 2.50002, rounded 3: no second sprite.
    draws[9] = 27306;
    // A new script begins at its first value. The scene is given only its address, so the script
    // must live as long as the scene draws from it.
    ScriptedRandom once(draws);
    scene.setRandom(&once);
    scene.timerEvent(1);
    EXPECT_EQ(spriteCount(), 3u);
}

TEST_F(SceneFixture, ALongFrameStillSpawnsAtMostTwoSprites) {
    start();
    ScriptedRandom random({0});  // every second-sprite check passes
    scene.setRandom(&random);
    time.set(0.005);
    ASSERT_TRUE(scene.renderFrame());
    EXPECT_EQ(spriteCount(), 0u) << "timer 1 is first due 0.01 s after the start";
    // However late it is, timer 1 fires once in a frame and is then set anew from the present
    // time. This frame therefore brings one event with two sprites, and the next is due at 0.76 s.
    time.set(0.75);  // 0.745 s in one frame: timer 1 is long overdue
    ASSERT_TRUE(scene.renderFrame());
    EXPECT_EQ(spriteCount(), 2u);
    time.set(0.755);  // re-armed at 0.75 + 0.01
    ASSERT_TRUE(scene.renderFrame());
    EXPECT_EQ(spriteCount(), 2u);
    time.set(0.76);
    ASSERT_TRUE(scene.renderFrame());
    // Zero draws give the shortest life, 0.8 s, so the first pair is still alive to be counted.
    EXPECT_EQ(spriteCount(), 4u);
}

TEST_F(SceneFixture, SpritesFallAndDieAtTheEndOfTheirLife) {
    start();
    ScriptedRandom random({16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384, 16384, 32767, 32767});
    scene.setRandom(&random);
    time.set(0.01);
    ASSERT_TRUE(scene.renderFrame());
    ASSERT_EQ(spriteCount(), 1u);
    // A copy, because the object itself moves in the next frame and is later removed. Its age is
    // still 0: a sprite is not aged in the frame that makes it.
    const SceneObject born = *scene.objects().back();
    EXPECT_EQ(born.age, 0);
    // Assigned in place: the scene still holds this object's address, so the new script takes over
    // without another setRandom.
    random = ScriptedRandom({32767});  // later spawns: at (250, 300), and never a second one
    time.set(0.11);
    ASSERT_TRUE(scene.renderFrame());
    const SceneObject& moved = *scene.objects()[1];
    float dt = 0.1f;
    // Velocity is updated first, and the position then moves by the new velocity. With the old
    // one, the height would differ by dt * dt * mass.
    float vy = born.velocity.y - dt * born.mass;  // gravity (0, -1, 0) times mass
    EXPECT_NEAR(moved.velocity.y, vy, 1e-3);
    EXPECT_NEAR(moved.position.y, born.position.y + dt * vy, 1e-3);
    EXPECT_NEAR(moved.position.x, born.position.x + dt * born.velocity.x, 1e-3);
    EXPECT_NEAR(moved.angle.z, dt * born.angularVelocity.z, 1e-4);
    // One long step to about 1.411 s, just past a life of about 1.4 s. The sprite must be gone
    // within this same frame, or the loop below would find an age above its life.
    time.set(0.01 + born.life + 0.001);
    ASSERT_TRUE(scene.renderFrame());
    for (const auto& o : scene.objects()) {
        if (o->spriteTemplate >= 0) {
            EXPECT_LE(o->age, o->life);
        }
    }
    // Index 1 now belongs to a later sprite, born at x = 250, while the first was born close to x
    // = 0.
    EXPECT_NE(scene.objects()[1]->position.x, born.position.x) << "the first sprite is gone";
}

// Sleeps that pass on a hand-driven clock instead of waiting, and are remembered.
class ClockSleeper final : public Sleeper {
public:
    explicit ClockSleeper(ManualTimeSource& time) : time_(time) {}
    void sleepMs(int ms) override {
        sleeps.push_back(ms);
        time_.advance(ms / 1000.0);
    }
    void sleepUs(long us) override { time_.advance(static_cast<double>(us) / 1e6); }
    std::vector<int> sleeps;  // the whole-millisecond ones (the scene's)

private:
    ManualTimeSource& time_;
};

TEST(FramePacing, AtMostOnePresentPerRefresh) {
    struct Case {
        double refreshHz;
        double workMs;        // drawing one frame, before its present
        double periodMs;      // the refresh period the pacer keeps
        int refreshesApart;   // between consecutive presents
    };
    // Each frame starts its work right at a refresh, so the gap is the work time rounded up to
    // whole periods: 40 ms is 2.4 periods of 16.67 ms and takes 3.
    const Case cases[] = {
        {60, 2, 1000.0 / 60, 1},   // a fast frame waits for the next refresh
        {60, 16, 1000.0 / 60, 1},  // just within one period
        {60, 17, 1000.0 / 60, 2},  // just missed one: the next after it, not at once
        {60, 40, 1000.0 / 60, 3},
        {75, 2, 1000.0 / 75, 1},
        {0, 2, 1000.0 / 60, 1},    // a display that does not say: 60 Hz
        {5000, 2, 1000.0 / 60, 1}, // nonsense from a display: 60 Hz
    };
    for (const Case& c : cases) {
        ManualTimeSource time;
        time.set(10);
        ClockSleeper sleeper(time);
        FramePacer pacer(time, sleeper, c.refreshHz);
        EXPECT_NEAR(pacer.periodSeconds() * 1000, c.periodMs, 1e-9) << c.refreshHz << " Hz";
        std::string label = std::to_string(c.refreshHz) + " Hz, " + std::to_string(c.workMs) + " ms frames";
        int64_t previous = 0;
        for (int frame = 0; frame < 50; ++frame) {
            time.advance(c.workMs / 1000);
            pacer.waitForRefresh();
            int64_t refresh = pacer.lastRefresh();
            if (frame > 0) {
                ASSERT_EQ(refresh - previous, c.refreshesApart) << label << ", frame " << frame;
            }
            previous = refresh;
            // Refreshes are counted from the moment the pacer is made, here at 10 s, so refresh n
            // is due n periods after that.
            double due = 10 + static_cast<double>(refresh) * c.periodMs / 1000;
            ASSERT_NEAR(time.nowSeconds(), due, 1e-6) << label << ": the present goes out at its refresh";
        }
    }
}

TEST(FramePacing, RefreshRateOfADisplayMode) {
    // The rate is the clock over the product of the two totals: 148500000 / (2200 * 1125) = 60.
    // The first flag doubles it, 30 to 60, and the second halves it, 59.94 to 29.97. A zero total
    // gives 0 instead of a division, and the pacer takes a rate of 0 as 60 Hz.
    EXPECT_NEAR(refreshRateOfMode(148500000, 2200, 1125, false, false), 60, 1e-9);
    EXPECT_NEAR(refreshRateOfMode(108000000, 1688, 1066, false, false), 60.02, 0.01);
    EXPECT_NEAR(refreshRateOfMode(74250000, 2200, 1125, true, false), 60, 1e-9) << "two fields per frame";
    EXPECT_NEAR(refreshRateOfMode(25175000, 800, 525, false, true), 29.97, 0.01);
    EXPECT_EQ(refreshRateOfMode(0, 0, 0, false, false), 0) << "a virtual server's mode has no timings";
    EXPECT_EQ(refreshRateOfMode(148500000, 0, 1125, false, false), 0);
}

// The scene on the pacer, as the effect window runs it: 60 frames a second on a 60 Hz
// display, whatever the processor could do, with the scene's own 1 ms sleeps kept.
TEST_F(SceneFixture, APacedSceneDrawsOneFramePerRefreshAndKeepsItsSleeps) {
    ClockSleeper clockSleeper(time);
    scene.setTimeSource(&time);
    scene.setSleeper(&clockSleeper);
    ASSERT_TRUE(scene.configure());
    ASSERT_TRUE(scene.createDevice(64, 40, describeAdapter(kSoftwareAdapterName)));
    FramePacer pacer(time, clockSleeper, 60);
    int frames = 0;
    size_t sceneSleeps = 0;
    while (scene.appTime() < 2.0) {
        // Counted around renderFrame alone, so that no wait of the pacer is taken for a sleep of
        // the scene.
        size_t before = clockSleeper.sleeps.size();
        ASSERT_TRUE(scene.renderFrame());
        sceneSleeps += clockSleeper.sleeps.size() - before;
        pacer.waitForRefresh();
        ++frames;
    }
    EXPECT_NEAR(frames, 120, 1);
    EXPECT_EQ(scene.counterText(), "60.00 FPS");
    // For 120 frames this is 24 * 3 = 72. In an unfinished group of five, only the first two
    // frames sleep.
    EXPECT_EQ(sceneSleeps, static_cast<size_t>((frames / 5) * 3 + std::min(frames % 5, 2)))
        << "three frames in five still sleep 1 ms";
}

TEST(SpriteCourse, ColoursAtBirthMiddleAndDeath) {
    struct Case {
        int course;
        float f;
        uint32_t colour;
    };
    // Each channel falls in a straight line from 255, by 255, 511 or 1023 over a whole life, and
    // stops at 0. The course decides which channel falls slowest, and alpha stays at 0xFF.
    // Fractions are cut off: in course 0 at f = 0.24, red is 255 - 61.2 = 193.8, stored as 193 or
    // 0xC1.
    const Case cases[] = {
        {0, 0, 0xFFFFFFFF}, {0, 0.5f, 0xFF7F0000}, {0, 1, 0xFF000000},
        {1, 0, 0xFFFFFFFF}, {1, 0.5f, 0xFF00007F}, {1, 1, 0xFF000000},
        {2, 0, 0xFFFFFFFF}, {2, 0.5f, 0xFF007F00}, {2, 1, 0xFF000000},
        {0, 0.25f, 0xFFBF7F00},  // 191.25, 127.25, and blue -0.75 leaves the range: 0
        {0, 0.24f, 0xFFC18409},  // 193.8, 132.36, 9.48
        {2, 0.1f, 0xFF98E5CB},   // 152.7, 229.5, 203.9
    };
    for (const Case& c : cases)
        EXPECT_EQ(courseColour(c.course, c.f), c.colour) << "course " << c.course << " f " << c.f << std::hex
                                                         << " got " << courseColour(c.course, c.f);
}

TEST(SceneOverlay, TextsPositionsAndPulsingColours) {
    struct Case {
        double t;
        uint32_t nameColour;
    };
    // alpha 200 + 50 cos 3t, red 150 + 100 cos 2t, green 150, blue 150 + 100 cos 3t, each cut.
    const Case cases[] = {{0, 0xFAFA96FA}, {kPi / 3, 0x96649632}, {1.0, 0x966C9633}};
    for (const Case& c : cases) {
        auto lines = TunnelScene::overlayLines(c.t, "12.50 FPS");
        ASSERT_EQ(lines.size(), 3u);
        EXPECT_EQ(lines[0].text, "12.50 FPS");
        EXPECT_FLOAT_EQ(lines[0].x, -0.98f);
        EXPECT_FLOAT_EQ(lines[0].y, 0.98f);
        EXPECT_FLOAT_EQ(lines[0].cellW, 0.055f);
        EXPECT_EQ(lines[0].colour, 0x80000040u);
        EXPECT_FALSE(lines[0].centred);
        EXPECT_EQ(lines[1].text, "Quorvane");
        EXPECT_TRUE(lines[1].centred);
        EXPECT_FLOAT_EQ(lines[1].y, 0.65f);
        EXPECT_NEAR(lines[1].cellW, 0.15 + 0.04 * std::cos(1.5 * c.t), 1e-6);
        EXPECT_NEAR(lines[1].cellH, 0.15 + 0.05 * std::cos(c.t), 1e-6);
        EXPECT_EQ(lines[1].colour, c.nameColour) << std::hex << lines[1].colour;
        EXPECT_EQ(lines[2].text, "Brenlow Electronics");
        EXPECT_FLOAT_EQ(lines[2].y, -0.45f);
        EXPECT_FLOAT_EQ(lines[2].cellH, 0.08f);
        EXPECT_EQ(lines[2].colour, 0x80FA1E1Eu);
        EXPECT_TRUE(lines[2].centred);
    }
}

TEST_F(SceneFixture, CounterTextIsEmptyInTheFirstFrameThenShowsTheRate) {
    start();
    EXPECT_EQ(scene.counterText(), "");
    std::vector<std::string> shown;
    for (int f = 1; f <= 30; ++f) {
        // Read before renderFrame, so it is the text the frame before left behind. The first frame
        // leaves 0.00; later, steps of 0.04 s give 1 / 0.04 = 25.
        shown.push_back(scene.counterText());  // what this frame's overlay draws
        time.set(f * 0.04);
        ASSERT_TRUE(scene.renderFrame());
    }
    EXPECT_EQ(shown[0], "");
    EXPECT_EQ(shown[1], "0.00 FPS");
    EXPECT_EQ(scene.counterText(), "25.00 FPS");
}

TEST_F(SceneFixture, ApplicationTimeStopsWhilePaused) {
    time.set(100);
    start();
    time.set(101.5);
    EXPECT_DOUBLE_EQ(scene.appTime(), 1.5);
    scene.pause(true);
    time.set(109);
    EXPECT_DOUBLE_EQ(scene.appTime(), 1.5);
    // Pauses are counted: two calls with true need two with false before time runs on. The 7.5 s
    // from 101.5 to 109 are left out, so 110 s reads as 2.5.
    scene.pause(true);
    scene.pause(false);
    EXPECT_DOUBLE_EQ(scene.appTime(), 1.5) << "pauses nest";
    scene.pause(false);
    time.set(110);
    EXPECT_DOUBLE_EQ(scene.appTime(), 2.5);
    scene.requestPause();
    EXPECT_FALSE(scene.paused()) << "a request from another thread waits for the loop";
    // Applying the request pauses the scene and uses the request up, so a second call finds
    // nothing and returns false.
    EXPECT_TRUE(scene.applyPauseRequest());
    EXPECT_TRUE(scene.paused());
    EXPECT_FALSE(scene.applyPauseRequest());
}

TEST(SceneMedia, EveryMediumComesFromTheLibrarysResources) {
    MediaStore media;
    media.configure(ResourceModule::builtIn(), TunnelScene::mediaTable());
    std::vector<std::string> log;
    ASSERT_TRUE(media.createAll(log)) << (log.empty() ? "" : log.back());
    struct Expect {
        int media, size;
        int r, g, b;  // the colour of the ring pictures (0 for the others)
    };
    const Expect textures[] = {{1, 64, 172, 49, 213}, {2, 64, 213, 49, 107}, {3, 64, 36, 226, 130},
                               {4, 512, 0, 0, 0},     {5, 32, 0, 0, 0},      {6, 64, 0, 0, 0},
                               {7, 64, 0, 0, 0},      {8, 64, 226, 188, 36}, {9, 64, 0, 0, 0}};
    for (const Expect& e : textures) {
        const Texture* t = media.texture(e.media);
        ASSERT_NE(t, nullptr) << "media " << e.media;
        EXPECT_EQ(t->width(), e.size);
        EXPECT_EQ(t->height(), e.size);
        // The sizes are powers of two, so a picture of 64 has 7 levels and one of 512 has 10.
        EXPECT_EQ(t->levelCount(), static_cast<int>(std::log2(e.size)) + 1) << "a full chain down to 1 x 1";
        const Image& top = t->level(0);
        if (e.media == 4) {
            for (uint32_t p : top.pixels) ASSERT_TRUE(channelR(p) == channelG(p) && channelG(p) == channelB(p));
            continue;  // the wall: grey levels only
        }
        if (e.r) {
            EXPECT_EQ(top.at(32, 32), 0u) << "media " << e.media << ": the black centre is keyed out";
            uint32_t ring = top.at(32 + 16, 32);  // half way out
            // The ring's colour: its channels keep the order of the given colour's.
            EXPECT_EQ(channelR(ring) > channelG(ring), e.r > e.g) << "media " << e.media;
            EXPECT_EQ(channelG(ring) > channelB(ring), e.g > e.b) << "media " << e.media;
            EXPECT_EQ(channelR(ring) > channelB(ring), e.r > e.b) << "media " << e.media;
        } else {
            EXPECT_EQ(top.at(0, 0), 0u) << "media " << e.media << ": drawn on black, keyed out";
            uint32_t middle = top.at(e.size / 2, e.size / 2);
            EXPECT_EQ(channelA(middle), 255);
            EXPECT_GT(channelB(middle), 128) << "media " << e.media << ": white (or the logo's blue) in the middle";
        }
    }
    // All kinds of media share one run of numbers. Number 10 is a vertex shader, so asking for it
    // as a texture gives null.
    EXPECT_EQ(media.texture(10), nullptr);
    ASSERT_NE(media.vertexShader(10), nullptr);
    EXPECT_EQ(media.vertexShader(10)->declarations.size(), 4u);
    media.release();
    EXPECT_EQ(media.texture(1), nullptr);
}

TEST(SceneCamera, LeftHandedLookAtWith45DegreesFromOneTo20000) {
    Camera cam;
    cam.perspective = true;
    cam.eye = {-20, 24, -160};
    cam.target = {50, 50, 0};
    Mat4 vp = cam.view() * cam.projection(1.6f);
    auto project = [&](Vec3 p) { return transform({p.x, p.y, p.z, 1}, vp); };
    Vec4 centre = project(cam.target);
    EXPECT_NEAR(centre.x / centre.w, 0, 1e-5) << "the target is in the middle of the view";
    EXPECT_NEAR(centre.y / centre.w, 0, 1e-5);
    Vec3 forward = normalize(cam.target - cam.eye);
    Vec4 nearPoint = project(cam.eye + forward * 1.0f), farPoint = project(cam.eye + forward * 20000.0f);
    // Along the line of sight, depth after the division by w runs from 0 at distance 1 to 1 at
    // distance 20000.
    EXPECT_NEAR(nearPoint.z / nearPoint.w, 0, 1e-4);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1, 1e-4);
    // Half the vertical field of view above the axis is the top edge of the view.
    Vec3 up = normalize(cross(forward, cross(Vec3{0, 1, 0}, forward)));
    Vec4 edge = project(cam.eye + forward * 100.0f + up * (100.0f * std::tan(static_cast<float>(kPi) / 8)));
    EXPECT_NEAR(edge.y / edge.w, 1, 1e-4);
    // Left-handed: x to the right of the direction of view is +x on screen.
    Vec3 right = normalize(cross(Vec3{0, 1, 0}, forward));
    Vec4 r = project(cam.eye + forward * 100.0f + right * 10.0f);
    EXPECT_GT(r.x / r.w, 0);
}

TEST_F(SceneFixture, MalformedShaderIsAMediaError) {
    ResourceModule broken = ResourceModule::builtIn();
    // In vs_1_1 an instruction may read only one constant register, and this mad reads both c1 and
    // c2. It stands on the third line of the text, the number the log has to give.
    broken.addRawData(157, "vs_1_1\ndcl_position v0\nmad r0, v0, c1, c2\nmov oPos, r0\n");
    scene.setResourceModule(broken);
    scene.setTimeSource(&time);
    scene.setSleeper(&sleeper);
    ASSERT_TRUE(scene.configure());
    // The shader fails when the device is created, not in configure, which still succeeds. The
    // failed call leaves neither a device nor objects behind.
    EXPECT_FALSE(scene.createDevice(64, 40, describeAdapter(kSoftwareAdapterName)));
    EXPECT_FALSE(scene.hasDevice());
    EXPECT_TRUE(scene.objects().empty());
    ASSERT_FALSE(scene.log().empty());
    EXPECT_NE(scene.log().back().find("media 10"), std::string::npos) << scene.log().back();
    EXPECT_NE(scene.log().back().find("line 3"), std::string::npos) << scene.log().back();
}

}  // namespace
}  // namespace tunnelux
