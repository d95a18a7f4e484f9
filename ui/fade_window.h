#pragma once
// FadeWindow: a ghost of a window that fades out where the window was, so that a page
// change, an adapter change or a closing notice fades instead of vanishing. The fader
// takes the target's picture once, shows it in a layered, topmost, click-through tool
// window over the target and lowers its constant alpha by 5 per tick, moving it a pixel
// per tick in its motion style, until the alpha is below 5; then it closes and deletes
// itself. closeWindowsByTitle ends the earlier faders of a name before a new one starts.
// User-interface thread only.

#include "framework/window.h"

#include <QImage>

#include <cstdint>
#include <string>

namespace qrv::ui {

/// How a fader moves per tick.
enum class FadeMotion : int { up = 0, left = 1, right = 2, down = 3, none = 4, right2 = 5, left2 = 6 };

class FadeWindow : public framework::Window {
 public:
  static constexpr uint32_t kFadeTimer = 1;
  static constexpr uint8_t kAlphaStep = 5;

  /// Starts a fader over `target` (its present picture, at its screen rectangle) owned by
  /// `mainFrame` (0: none): `durationMs` over `startAlpha`, window title `name`, motion
  /// `style` 0 to 6 (any other: none). Returns the fader, which deletes itself when it
  /// closes, or null when nothing is shown (the target does not exist, or the start
  /// alpha is below one step).
  static FadeWindow* overWindow(framework::Window& target, uint32_t durationMs, uint8_t startAlpha,
                                const std::string& name, int style, framework::WindowHandle mainFrame);
  /// The same with the target given by its handle; null when there is no such window.
  static FadeWindow* overHandle(framework::Application& app, framework::WindowHandle target, uint32_t durationMs,
                                uint8_t startAlpha, const std::string& name, int style,
                                framework::WindowHandle mainFrame);

  /// The tick period: the duration over the number of steps, in integer division.
  static uint32_t tickPeriod(uint32_t durationMs, uint8_t startAlpha);
  /// The change of the window rectangle per tick for a motion style.
  static framework::Rect motionDelta(int style);

  uint8_t alpha() const { return alpha_; }
  int ticks() const { return ticks_; }
  uint32_t period() const { return period_; }
  const QImage& picture() const { return picture_; }

 protected:
  bool paintsItself() const override { return true; }
  void onPaint(framework::Canvas& canvas) override;
  void onTimer(uint32_t id) override;
  void onFinalDestroy() override { delete this; }

 private:
  explicit FadeWindow(framework::Application& app) : Window(app) {}
  bool start(framework::Window& target, uint32_t durationMs, uint8_t startAlpha, const std::string& name,
             int style, framework::WindowHandle mainFrame);

  QImage picture_;
  framework::Rect delta_;
  uint8_t alpha_ = 0;
  uint32_t period_ = 0;
  int ticks_ = 0;
};

/// Closes the top-level windows titled `name`: the first found is sent WM_CLOSE, up to
/// 5 more are posted it, each found after the one before. Returns how many were found.
int closeWindowsByTitle(framework::Application& app, const std::string& name);

}  // namespace qrv::ui
