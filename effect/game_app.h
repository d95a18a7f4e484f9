// The toolkit's game application: settings, media, objects, sprites, fonts, light,
// camera, timers and the frame step. A scene derives from it and fills in the steps.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app_clock.h"
#include "camera.h"
#include "custom_renderer.h"
#include "font_renderer.h"
#include "media_store.h"
#include "message_port.h"
#include "random_source.h"
#include "scene_object.h"
#include "software_device.h"
#include "sprite_template.h"
#include "timer_set.h"

namespace tunnelux {

/// What the scene's configuration step sets.
struct AppSettings {
    std::string title;
    bool windowed = true;
    int width = 320;   // client size
    int height = 200;
    bool resizableFrame = false;
    bool startPicture = false;
    int requirementLevel = 0;
};

/// A directional light as the scene describes it (colours 0x00RRGGBB, scaled by intensity / 255).
struct LightDescription {
    Vec3 direction;
    float intensity = 255;
    uint32_t diffuse = 0, specular = 0, ambient = 0;
};

/// Handle of a font created by the application.
using FontHandle = int;

class GameApp {
public:
    GameApp();
    virtual ~GameApp();
    GameApp(const GameApp&) = delete;
    GameApp& operator=(const GameApp&) = delete;

    // ---- Scene steps -----------------------------------------------------------------
    /// Before the window exists. False is a fatal error (the start is abandoned).
    virtual bool configure() = 0;
    /// While the window and device are being created; false fails the creation.
    virtual bool initOnce() = 0;
    /// Every frame, before the objects move.
    virtual void frameMove(double appTime, double elapsed) = 0;
    /// A timer of the scene fired (at most once per timer per frame).
    virtual void timerEvent(int number) = 0;
    /// Every frame, after the sprite layer.
    virtual void overlay(double elapsed, double appTime) = 0;

    // ---- Services for the scene --------------------------------------------------------
    AppSettings& settings() { return settings_; }
    MediaStore& media() { return media_; }
    Camera& camera() { return camera_; }

    /// Registers a font; it is rasterised when the device is created.
    FontHandle createFont(const std::string& face, int rasterHeight, bool bold);
    /// Uses the font file `path` for every font instead of looking one up by face
    /// (empty: look up). Takes effect when the device is created.
    void setFontFile(std::string path) { fontFile_ = std::move(path); }
    /// Draws text with font `font` (see FontRenderer::drawText); `flags` 1 centres it.
    void drawText(FontHandle font, float x, float y, float cellW, float cellH, uint32_t argb, const std::string& text,
                  int flags);

    /// Takes ownership of `renderer`; it is restored when the device is created.
    CustomRenderer* addRenderer(std::unique_ptr<CustomRenderer> renderer);
    /// Adds an object; the reference stays valid until the object dies or the scene is released.
    SceneObject& addObject(const SceneObject& object);
    int addSpriteTemplate(const FadingSpriteTemplate& t);
    /// Adds a directional light and switches it on.
    void addLight(const LightDescription& light);
    bool setTimer(int number, double period, bool repeating);

    double appTime() const { return clock_.appTime(); }
    double frameRate() const { return frameRate_; }
    void sleepMs(int ms) { sleeper_->sleepMs(ms); }
    RandomSource& random() { return *random_; }

    // ---- Wiring and the frame (used by the host, tools and tests) -----------------------
    /// Replaces the time source, sleeper or random source (not owned; null restores the default).
    void setTimeSource(TimeSource* source);
    void setSleeper(Sleeper* sleeper);
    void setRandom(RandomSource* random);
    /// The time source and sleeper in use, for the loop's pacing.
    TimeSource& timeSource() { return *time_; }
    Sleeper& sleeper() { return *sleeper_; }
    /// Seeds the built-in random source.
    void seedRandom(uint32_t seed) { ownRandom_.seed(seed); }
    /// Frames are cleared with this colour (0x00RRGGBB).
    void setClearColour(uint32_t rgb) { clearColour_ = rgb & 0xFFFFFFu; }

    /// Chooses a device for the settings' requirement level on `adapter`, starts the
    /// application time, runs initOnce, and creates the device (`width` x `height`),
    /// the media, the fonts and the renderers. On failure everything made is released,
    /// the reason is in log(), and false is returned.
    bool createDevice(int width, int height, const AdapterDescription& adapter);
    /// One frame: frame move, physics, timers, clear, layer 2, sprites, overlay, frame
    /// rate. False when a renderer's draw failed.
    bool renderFrame();
    /// Releases the device, media, fonts, renderers, objects, templates, lights and timers.
    void releaseDevice();
    bool hasDevice() const { return device_ != nullptr; }
    SoftwareDevice* device() { return device_.get(); }

    /// Pauses or resumes the application time (frame thread only).
    void pause(bool pausing) { clock_.pause(pausing); }
    bool paused() const { return clock_.paused(); }
    /// Any thread: asks the frame thread to pause (applied by the loop).
    void requestPause() { pauseRequested_ = true; }
    /// Frame thread: applies a pending pause request; true when one was applied.
    bool applyPauseRequest();
    /// Forgets a pause request left over from a stop that found no loop running (the
    /// stop itself is kept by the port and ends the next start).
    void clearPauseRequest() { pauseRequested_ = false; }

    /// The hardware flag of the start call (1 or 0), for the scene's configuration.
    void setHardwareFlag(int flag) { hardwareFlag_ = flag; }
    int hardwareFlag() const { return hardwareFlag_; }

    /// The port through which other threads reach the running loop, and which keeps a
    /// stop that comes before the loop runs.
    MessagePort& port() { return port_; }

    const std::vector<std::unique_ptr<SceneObject>>& objects() const { return objects_; }
    /// The objects, for changes between frames (adding or removing goes through addObject and life).
    std::vector<std::unique_ptr<SceneObject>>& objects() { return objects_; }
    const std::vector<FadingSpriteTemplate>& spriteTemplates() const { return templates_; }
    const std::vector<DirectionalLight>& lights() const { return lights_; }
    const std::vector<std::string>& log() const { return log_; }
    void addLog(std::string line) { log_.push_back(std::move(line)); }

private:
    void moveObjects(float elapsed);
    void drawSprites(const FrameContext& frame);
    void updateFrameRate(double t);

    AppSettings settings_;
    MediaStore media_;
    Camera camera_;
    AppClock clock_;
    TimerSet timers_;
    RealTimeSource realTime_;
    RealSleeper realSleeper_;
    LcgRandom ownRandom_;
    TimeSource* time_ = &realTime_;
    Sleeper* sleeper_ = &realSleeper_;
    RandomSource* random_ = &ownRandom_;
    std::unique_ptr<SoftwareDevice> device_;
    struct FontSlot {
        std::string face;
        int height;
        bool bold;
        std::unique_ptr<FontRenderer> renderer;
    };
    std::vector<FontSlot> fonts_;
    std::string fontFile_;
    std::vector<std::unique_ptr<CustomRenderer>> renderers_;
    std::vector<std::unique_ptr<SceneObject>> objects_;
    std::vector<FadingSpriteTemplate> templates_;
    std::vector<DirectionalLight> lights_;
    std::vector<std::string> log_;
    MessagePort port_;
    std::atomic<bool> pauseRequested_{false};
    int hardwareFlag_ = 1;
    uint32_t clearColour_ = 0;
    double lastFrameTime_ = 0;
    double rateWindowStart_ = 0;
    int rateFrames_ = 0;
    double frameRate_ = 0;
};

}  // namespace tunnelux
