// The tunnel scene shown by the effect library: the bending tunnel, the stream of
// sprites, the pulsing product name, the maker's name and the frame counter.
#pragma once

#include <string>
#include <vector>

#include "game_app.h"
#include "resource_module.h"
#include "tunnel_renderer.h"

namespace tunnelux {

/// One line of the overlay, as the overlay step draws it.
struct OverlayLine {
    std::string text;
    float x, y;
    float cellW, cellH;
    uint32_t colour;  // 0xAARRGGBB
    bool centred;
};

class TunnelScene final : public GameApp {
public:
    static constexpr uint32_t kMakerColour = 0x80FA1E1E;
    static constexpr uint32_t kCounterColour = 0x80000040;
    static constexpr uint32_t kTint = 0x10FF00FF;
    /// The window title, a one-line signature caption: the effect's name and the
    /// product it belongs to, which is all a signature needs to say. Nobody sees it
    /// on the child window; it names the window for tools that list windows.
    static constexpr const char* kTitle = "Tunnelux - Quorvane";

    TunnelScene();

    /// Replaces the resources the media come from (the library's own by default).
    void setResourceModule(ResourceModule module) { resources_ = std::move(module); }

    /// The media table: textures 1 to 9 and the vertex shader 10, by resource number.
    static std::vector<MediaEntry> mediaTable();
    /// The overlay at application time `t`, with the counter text of the previous frame.
    static std::vector<OverlayLine> overlayLines(double t, const std::string& counterText);

    bool configure() override;
    bool initOnce() override;
    void frameMove(double appTime, double elapsed) override;
    void timerEvent(int number) override;
    void overlay(double elapsed, double appTime) override;

    int frameCounter() const { return frameCounter_; }
    const std::string& counterText() const { return counterText_; }
    TunnelRenderer* tunnel() const { return tunnel_; }

private:
    void spawnSprite(double spinRange);

    ResourceModule resources_;
    FontHandle font_ = -1;
    TunnelRenderer* tunnel_ = nullptr;  // owned by the application's renderer list
    int frameCounter_ = 0;
    std::string counterText_;
};

}  // namespace tunnelux
