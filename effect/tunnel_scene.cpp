/*
 * Sets up a bent tunnel with fading sprites flying in front of a fixed camera and text on top.
 * configure supplies the settings and media, and initOnce adds the tunnel, light, sprite templates
 * and the timer whose events spawn sprites. overlay draws the text and keeps the frame rate in
 * counterText_ for its next call.
 */
#include "tunnel_scene.h"

#include <cmath>
#include <cstdio>

namespace tunnelux {
namespace {

constexpr double kPi = 3.14159265358979323846;

// r * range / 32767 for a fresh draw r.
double drawScaled(RandomSource& random, double range) { return random.next() * range / kRandomMax; }

}  // namespace

TunnelScene::TunnelScene() : resources_(ResourceModule::builtIn()) {}

// The first number of each entry is the one used elsewhere: by the tunnel and sprite templates in
// initOnce and by TunnelRenderer::kGlowMedia. Renumbering an entry means changing those too.
std::vector<MediaEntry> TunnelScene::mediaTable() {
    return {
        {1, MediaKind::Texture, 155}, {2, MediaKind::Texture, 165}, {3, MediaKind::Texture, 164},
        {4, MediaKind::Texture, 156}, {5, MediaKind::Texture, 159}, {6, MediaKind::Texture, 160},
        {7, MediaKind::Texture, 161}, {8, MediaKind::Texture, 167}, {9, MediaKind::Texture, 168},
        {10, MediaKind::VertexShader, 157},
    };
}

bool TunnelScene::configure() {
    AppSettings& s = settings();
    s.title = kTitle;
    s.windowed = true;
    s.width = 320;
    s.height = 200;
    s.resizableFrame = false;
    s.startPicture = false;
    // The hardware flag of the start call becomes the device requirement level.
    s.requirementLevel = hardwareFlag() == 1 ? 2 : 0;
    media().configure(resources_, mediaTable());
    return true;
}

bool TunnelScene::initOnce() {
    font_ = createFont("Tahoma", 24, true);
    // With 20 rings, setConstants writes offsets to constants 20 to 40, so another ring count
    // changes that range. The renderer's ownership passes to addRenderer; tunnel_ merely points at
    // it.
    tunnel_ = static_cast<TunnelRenderer*>(
        addRenderer(std::make_unique<TunnelRenderer>(20, 20, std::array<int, 5>{4, 1, 2, 3, 8}, kTint, 10)));
    SceneObject carrier;
    carrier.position = {0, 0, 50};
    carrier.scale = {60, 60, 200};
    carrier.angle = {0, static_cast<float>(kPi), 0};
    carrier.renderer = tunnel_;
    carrier.active = carrier.visible = true;
    addObject(carrier);
    addLight({{-1, -1, 2}, 50, 0xFF00FF, 0x404040, 0x303030});
    // spawnSprite draws an index from 0 to 10, so the table and that range must change together.
    // The repeated last pair makes its look more frequent.
    static const FadingSpriteTemplate kTemplates[] = {
        {5, 0}, {6, 2}, {7, 1}, {5, 2}, {6, 0}, {7, 0}, {6, 1}, {7, 2}, {9, 2}, {9, 0}, {9, 0},
    };
    for (const FadingSpriteTemplate& t : kTemplates) addSpriteTemplate(t);
    // The text colours are kMakerColour and kCounterColour, used by overlayLines.
    camera().perspective = true;
    frameCounter_ = 0;
    counterText_.clear();
    return setTimer(1, 0.01, true);
}

void TunnelScene::frameMove(double, double) {
    Camera& cam = camera();
    cam.eye = {-20, 24, -160};
    cam.target = {50, 50, 0};
    cam.up = {0, 1, 0};
    ++frameCounter_;
    if (frameCounter_ % 5 < 3) sleepMs(1);  // three frames in five yield the processor
}

// Every random field takes its own draw, in this order, so moving or adding a draw changes the
// sprites a given random sequence produces. Subtracting half the range centres a value: 500 and
// 250 give x from -250 to 250.
void TunnelScene::spawnSprite(double spinRange) {
    RandomSource& rnd = random();
    SceneObject o;
    o.position.x = static_cast<float>(drawScaled(rnd, 500) - 250);
    o.position.y = static_cast<float>(drawScaled(rnd, 600) - 300);
    o.position.z = 0;
    // Rounding makes the end indices 0 and 10 half as likely as the others, since each covers half
    // an interval.
    o.spriteTemplate = static_cast<int>(drawScaled(rnd, 10) + 0.5);
    o.life = static_cast<float>(drawScaled(rnd, 1.2) + 0.8);
    float size = static_cast<float>(drawScaled(rnd, 30) + 5);
    o.scale = {size, size, 1};
    o.mass = static_cast<float>(drawScaled(rnd, 500) - 250);
    o.velocity.x = static_cast<float>(drawScaled(rnd, 400) - 200);
    o.velocity.y = static_cast<float>(drawScaled(rnd, 400) - 200);
    o.active = o.visible = true;
    o.angularVelocity.z = static_cast<float>(drawScaled(rnd, 2 * spinRange) - spinRange);
    addObject(o);
}

void TunnelScene::timerEvent(int) {
    spawnSprite(5 * kPi);
    // The rounded draw reaches 3 from 2.5 upwards, so a second, slower-spinning sprite follows
    // about five times in six.
    if (static_cast<int>(drawScaled(random(), 3) + 0.5) < 3) spawnSprite(3 * kPi);
}

std::vector<OverlayLine> TunnelScene::overlayLines(double t, const std::string& counterText) {
    // The cosines keep alpha within 150 to 250 and red and blue within 50 to 250, so no channel
    // spills into its neighbour. At t = 0 the colour is 0xFAFA96FA.
    auto cut = [](double v) { return static_cast<uint32_t>(static_cast<int>(v)); };
    uint32_t nameColour = (cut(200 + 50 * std::cos(3 * t)) << 24) | (cut(150 + 100 * std::cos(2 * t)) << 16) |
                          (150u << 8) | cut(150 + 100 * std::cos(3 * t));
    return {
        {counterText, -0.98f, 0.98f, 0.055f, 0.055f, kCounterColour, false},
        {"Quorvane", 0, 0.65f, static_cast<float>(0.15 + 0.04 * std::cos(1.5 * t)),
         static_cast<float>(0.15 + 0.05 * std::cos(t)), nameColour, true},
        {"Brenlow Electronics", 0, -0.45f, 0.08f, 0.08f, kMakerColour, true},
    };
}

void TunnelScene::overlay(double, double appTime) {
    // Drawing comes before the counter is refreshed, so the text shows the rate from the previous
    // call and is empty on the first.
    for (const OverlayLine& line : overlayLines(appTime, counterText_))
        drawText(font_, line.x, line.y, line.cellW, line.cellH, line.colour, line.text, line.centred ? 1 : 0);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f FPS", frameRate());
    counterText_ = buf;
}

}  // namespace tunnelux
