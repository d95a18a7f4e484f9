// Whole frames of the scene (tunnel, glow and a full sprite stream, no text) compared
// with kept reference frames at the child window's size: a faster renderer must draw
// the same picture, each channel within two steps of the reference.
//
// To record new reference frames after a deliberate change of what the scene draws,
// run this test with QRV_WRITE_REFERENCE_FRAMES=1; it then writes the files into the
// source tree instead of comparing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "png_frame.h"
#include "tunnel_scene.h"

namespace tunnelux {
namespace {

constexpr int kWidth = 326, kHeight = 225;
constexpr int kFps = 25;
constexpr int kTolerance = 2;  // steps per channel
// Scene times of the kept frames: the sprite stream still growing, full, and later
// with another glow texture and more of the wall's slide behind it.
constexpr double kTimes[] = {0.6, 2.0, 3.6};

std::string referencePath(double t) {
    char name[64];
    std::snprintf(name, sizeof name, "/tunnel_%dx%d_t%.1f.png", kWidth, kHeight, t);
    return std::string(QRV_REFERENCE_FRAME_DIR) + name;
}

// Renders the scene from time 0 and keeps the frame at each of kTimes.
std::vector<FrameBuffer> renderFrames() {
    ManualTimeSource time;
    CountingSleeper sleeper;
    TunnelScene scene;
    scene.setTimeSource(&time);
    scene.setSleeper(&sleeper);
    scene.seedRandom(7);
    scene.setFontFile("/nonexistent/font.ttf");  // glyphs depend on the installed fonts
    std::vector<FrameBuffer> frames;
    if (!scene.configure() || !scene.createDevice(kWidth, kHeight, describeAdapter(kSoftwareAdapterName)))
        return frames;
    size_t next = 0;
    for (int f = 0; next < std::size(kTimes); ++f) {
        double t = static_cast<double>(f) / kFps;
        time.set(t);
        if (!scene.renderFrame()) return frames;
        if (t + 1e-9 >= kTimes[next]) {
            frames.push_back(scene.device()->frame());
            ++next;
        }
    }
    return frames;
}

int channelDifference(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift : {16, 8, 0}) {
        int d = std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
        worst = std::max(worst, d);
    }
    return worst;
}

TEST(ReferenceFrames, SceneDrawsTheKeptFramesWithinTwoStepsPerChannel) {
    std::vector<FrameBuffer> frames = renderFrames();
    ASSERT_EQ(frames.size(), std::size(kTimes));
    if (std::getenv("QRV_WRITE_REFERENCE_FRAMES")) {
        for (size_t i = 0; i < frames.size(); ++i) ASSERT_TRUE(writePngFrame(frames[i], referencePath(kTimes[i])));
        GTEST_SKIP() << "reference frames written to " << QRV_REFERENCE_FRAME_DIR;
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        FrameBuffer reference;
        ASSERT_TRUE(readPngFrame(referencePath(kTimes[i]), reference)) << referencePath(kTimes[i]);
        ASSERT_EQ(reference.width, kWidth);
        ASSERT_EQ(reference.height, kHeight);
        long off = 0, changed = 0;
        int worst = 0, firstX = -1, firstY = -1;
        for (size_t p = 0; p < reference.color.size(); ++p) {
            int d = channelDifference(frames[i].color[p], reference.color[p]);
            changed += d > 0 ? 1 : 0;
            worst = std::max(worst, d);
            if (d > kTolerance && off++ == 0) {
                firstX = static_cast<int>(p % kWidth);
                firstY = static_cast<int>(p / kWidth);
            }
        }
        EXPECT_EQ(off, 0) << "t = " << kTimes[i] << ": " << off << " pixels off by more than " << kTolerance
                          << " (worst " << worst << ", first at " << firstX << "," << firstY << ")";
        RecordProperty("changed_pixels_t" + std::to_string(i), static_cast<int>(changed));
    }
}

TEST(ReferenceFrames, KeptFramesShowTheWholeScene) {
    // Guards the references themselves: a frame recorded from a broken renderer
    // (empty, or without sprites) would make the comparison above worthless.
    for (double t : kTimes) {
        FrameBuffer reference;
        ASSERT_TRUE(readPngFrame(referencePath(t), reference)) << referencePath(t);
        long black = 0, bright = 0;
        for (uint32_t c : reference.color) {
            black += c == 0 ? 1 : 0;
            bright += channelDifference(c, 0) > 200 ? 1 : 0;
        }
        EXPECT_LT(black, static_cast<long>(reference.color.size()) / 5) << "t = " << t << ": the tunnel fills the view";
        EXPECT_GT(bright, 50) << "t = " << t << ": glow and sprites light some pixels up";
    }
}

}  // namespace
}  // namespace tunnelux
