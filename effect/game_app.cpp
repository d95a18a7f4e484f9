/*
 * Brings a scene up, steps it frame by frame and takes it down. createDevice starts the clock,
 * lets initOnce register fonts, lights, objects and renderers, and only then makes the device and
 * prepares what was registered; releaseDevice drops it again. renderFrame moves the scene, fires
 * the due timers, then draws objects, sprites and overlay in that order into the device's frame.
 * Fonts, sprite templates and lights are addressed by their index in a vector, so handles hold
 * only until the next release.
 */
#include "game_app.h"

#include <algorithm>
#include <cmath>

#include "font_locator.h"

namespace tunnelux {
namespace {

Vec4 argbToVec(uint32_t c) {
    return {static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
            static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>(c >> 24) / 255.0f};
}

// A colour channel times intensity / 255, as a fraction of full scale.
Vec4 scaledColour(uint32_t rgb, float intensity) {
    // One division is for the channel, the other for the intensity: channel 255 at intensity 127.5
    // gives 0.5. Intensities above 255 can give more than 1.
    float k = intensity / 255.0f / 255.0f;
    return {static_cast<float>((rgb >> 16) & 0xFF) * k, static_cast<float>((rgb >> 8) & 0xFF) * k,
            static_cast<float>(rgb & 0xFF) * k, 1};
}

}  // namespace

GameApp::GameApp() = default;
GameApp::~GameApp() = default;

// Only createDevice rasterises, so a font added after it stays unready and draws nothing.
FontHandle GameApp::createFont(const std::string& face, int rasterHeight, bool bold) {
    fonts_.push_back({face, rasterHeight, bold, std::make_unique<FontRenderer>()});
    return static_cast<FontHandle>(fonts_.size() - 1);
}

void GameApp::drawText(FontHandle font, float x, float y, float cellW, float cellH, uint32_t argb,
                       const std::string& text, int flags) {
    if (!device_ || font < 0 || static_cast<size_t>(font) >= fonts_.size()) return;
    fonts_[static_cast<size_t>(font)].renderer->drawText(device_->frame(), x, y, cellW, cellH, argb, text,
                                                         (flags & 1) != 0);
}

CustomRenderer* GameApp::addRenderer(std::unique_ptr<CustomRenderer> renderer) {
    renderers_.push_back(std::move(renderer));
    return renderers_.back().get();
}

SceneObject& GameApp::addObject(const SceneObject& object) {
    // Each object has its own allocation, so the returned reference survives growth of the vector.
    objects_.push_back(std::make_unique<SceneObject>(object));
    return *objects_.back();
}

int GameApp::addSpriteTemplate(const FadingSpriteTemplate& t) {
    templates_.push_back(t);
    return static_cast<int>(templates_.size() - 1);
}

void GameApp::addLight(const LightDescription& light) {
    DirectionalLight l;
    l.direction = light.direction;
    l.diffuse = scaledColour(light.diffuse, light.intensity);
    l.specular = scaledColour(light.specular, light.intensity);
    l.ambient = scaledColour(light.ambient, light.intensity);
    l.enabled = true;
    lights_.push_back(l);
    // Before the device exists the light is only stored; createDevice hands it over later under
    // the same index.
    if (device_) device_->setLight(static_cast<int>(lights_.size() - 1), l);
}

bool GameApp::setTimer(int number, double period, bool repeating) {
    return timers_.set(number, period, repeating, appTime());
}

void GameApp::setTimeSource(TimeSource* source) { time_ = source ? source : &realTime_; }
void GameApp::setSleeper(Sleeper* sleeper) { sleeper_ = sleeper ? sleeper : &realSleeper_; }
void GameApp::setRandom(RandomSource* random) { random_ = random ? random : &ownRandom_; }

bool GameApp::applyPauseRequest() {
    // Reading and clearing in one atomic step keeps a request that another thread makes meanwhile.
    if (!pauseRequested_.exchange(false)) return false;
    pause(true);
    return true;
}

bool GameApp::createDevice(int width, int height, const AdapterDescription& adapter) {
    // This also drops whatever was registered earlier, so a scene has to register its fonts,
    // lights and objects in initOnce.
    releaseDevice();
    CandidateDevice chosen;
    if (!selectDevice(adapter, settings_.requirementLevel, chosen)) {
        log_.push_back("no device of '" + adapter.description + "' meets requirement level " +
                       std::to_string(settings_.requirementLevel));
        return false;
    }
    // The clock must run before initOnce, because setTimer counts from appTime().
    clock_.start(*time_);
    if (!initOnce()) {
        log_.push_back("the scene's initialisation failed");
        releaseDevice();
        return false;
    }
    device_ = std::make_unique<SoftwareDevice>(width, height, chosen);
    for (size_t i = 0; i < lights_.size(); ++i) device_->setLight(static_cast<int>(i), lights_[i]);
    if (!media_.createAll(log_)) {
        releaseDevice();
        return false;
    }
    for (FontSlot& f : fonts_) {
        std::string file = fontFile_.empty() ? locateFontFile(f.face, f.bold) : fontFile_;
        // A missing font is logged but does not stop the start, unlike missing media or a renderer
        // that cannot be restored.
        if (!f.renderer->create(file, f.height, f.bold))
            log_.push_back("font '" + f.face + "': no usable font file (" + file + "), text is not drawn");
    }
    for (auto& r : renderers_)
        if (!r->restore(media_, appTime(), log_)) {
            releaseDevice();
            return false;
        }
    // Restarted here so that the time spent loading does not count as the first frame's elapsed
    // time.
    lastFrameTime_ = rateWindowStart_ = appTime();
    rateFrames_ = 0;
    frameRate_ = 0;
    return true;
}

void GameApp::releaseDevice() {
    objects_.clear();
    renderers_.clear();
    fonts_.clear();
    templates_.clear();
    lights_.clear();
    timers_.clear();
    media_.release();
    device_.reset();
}

void GameApp::moveObjects(float elapsed) {
    for (auto& o : objects_) o->move(elapsed);
    // Dead objects go right after the move, before anything is drawn; references to them end here.
    objects_.erase(std::remove_if(objects_.begin(), objects_.end(), [](const auto& o) { return o->dead(); }),
                   objects_.end());
}

void GameApp::drawSprites(const FrameContext& frame) {
    // Sprites add their colour to the frame (One + One) and neither test nor write depth, so they
    // show over the objects whatever their distance.
    RenderStates& st = device_->states();
    st.zEnable = false;
    st.zWrite = false;
    st.alphaBlend = true;
    st.srcBlend = BlendFactor::One;
    st.destBlend = BlendFactor::One;
    st.alphaTest = false;
    st.cull = CullMode::Off;
    for (const auto& o : objects_) {
        if (!o->visible || o->spriteTemplate < 0 || static_cast<size_t>(o->spriteTemplate) >= templates_.size())
            continue;
        const FadingSpriteTemplate& tpl = templates_[static_cast<size_t>(o->spriteTemplate)];
        device_->setTexture(0, media_.texture(tpl.textureMedia));
        // Fraction of the life gone by, which picks the colour: age 1 of 4 gives 0.25. A life of 0
        // or less stays at 0 and avoids the division.
        float f = o->life > 0 ? std::clamp(o->age / o->life, 0.0f, 1.0f) : 0.0f;
        Vec4 colour = argbToVec(courseColour(tpl.course, f));
        // Only the centre goes through the view matrix. The corners are offset from it in view
        // space, so the quad faces the camera however the camera turns.
        Vec4 centre = transform({o->position.x, o->position.y, o->position.z, 1}, frame.view);
        float hx = o->scale.x / 2, hy = o->scale.y / 2;
        float ca = std::cos(o->angle.z), sa = std::sin(o->angle.z);
        // Each row is x, y, u, v in triangle strip order; v is 1 at the lower corners because
        // image rows run top to bottom.
        static const float kCorner[4][4] = {{-1, -1, 0, 1}, {1, -1, 1, 1}, {-1, 1, 0, 0}, {1, 1, 1, 0}};
        ClipVertex quad[4];
        for (int i = 0; i < 4; ++i) {
            float cx = kCorner[i][0] * hx, cy = kCorner[i][1] * hy;
            Vec4 p{centre.x + cx * ca - cy * sa, centre.y + cx * sa + cy * ca, centre.z, 1};
            quad[i].pos = transform(p, frame.projection);
            quad[i].color = colour;
            quad[i].u = kCorner[i][2];
            quad[i].v = kCorner[i][3];
        }
        device_->drawClipVertices(PrimitiveKind::TriangleStrip, quad, 4);
    }
    // Blending and depth are put back; the blend factors, alpha test and cull mode keep the sprite
    // values.
    st.alphaBlend = false;
    st.zEnable = true;
    st.zWrite = true;
}

void GameApp::updateFrameRate(double t) {
    if (t <= rateWindowStart_) return;  // a frame at the window's start opens it, it is not in it
    ++rateFrames_;
    double span = t - rateWindowStart_;
    // The rate is renewed about twice a second: 30 frames over 0.5 s give 60. In between,
    // frameRate() keeps the last value.
    if (span >= 0.5) {
        frameRate_ = rateFrames_ / span;
        rateFrames_ = 0;
        rateWindowStart_ = t;
    }
}

bool GameApp::renderFrame() {
    if (!device_) return false;
    double t = appTime();
    // A clock that steps back counts as no time passed, so objects never move backwards in time.
    double dt = std::max(0.0, t - lastFrameTime_);
    lastFrameTime_ = t;
    frameMove(t, dt);
    moveObjects(static_cast<float>(dt));
    for (int n : timers_.collectDue(t)) timerEvent(n);

    device_->clear(clearColour_);
    const FrameBuffer& fb = device_->frame();
    FrameContext frame;
    frame.appTime = t;
    frame.elapsed = dt;
    frame.view = camera_.view();
    frame.projection = camera_.projection(static_cast<float>(fb.width) / static_cast<float>(fb.height));
    frame.random = random_;
    frame.media = &media_;
    bool ok = true;
    // A failed draw does not end the frame: the other objects, the sprites and the overlay still
    // follow, and the result is false.
    for (const auto& o : objects_)
        if (o->visible && o->renderer && !o->renderer->render(*device_, *o, frame)) ok = false;
    drawSprites(frame);
    // The elapsed time comes first here, while frameMove takes the application time first.
    overlay(dt, t);
    updateFrameRate(t);
    return ok;
}

}  // namespace tunnelux
