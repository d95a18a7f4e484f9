/*
 * Shows a still picture of a window and fades it out on a timer. A static factory creates the
 * fader, and start() takes the picture, creates the layered window and sets the timer. Each tick
 * lowers the alpha and shifts the window until too little alpha is left, then hides it and posts a
 * close, after which the object deletes itself. A separate function closes windows by title,
 * whatever their class.
 */
#include "ui/fade_window.h"

#include "framework/canvas.h"

#include <algorithm>

namespace qrv::ui {

using framework::Rect;
using framework::Window;
using framework::WindowHandle;

// With 1000 ms and alpha 200 there are 40 steps of 25 ms. With 30 ms the division gives 0 and the
// period becomes 1 ms, so the fade takes longer than asked.
uint32_t FadeWindow::tickPeriod(uint32_t durationMs, uint8_t startAlpha) {
  const uint32_t steps = startAlpha / kAlphaStep;
  // A duration shorter than the steps would make a zero period, which never ticks.
  return steps == 0 ? durationMs : std::max<uint32_t>(1, durationMs / steps);
}

// Opposite edges get the same offset, so the window moves without changing size. Styles 5 and 6
// repeat right and left in the reverse order of 1 and 2.
Rect FadeWindow::motionDelta(int style) {
  switch (style) {
    case 0: return Rect{0, -1, 0, -1};
    case 1:
    case 6: return Rect{-1, 0, -1, 0};
    case 2:
    case 5: return Rect{1, 0, 1, 0};
    case 3: return Rect{0, 1, 0, 1};
    default: return Rect{0, 0, 0, 0};
  }
}

FadeWindow* FadeWindow::overWindow(Window& target, uint32_t durationMs, uint8_t startAlpha, const std::string& name,
                                   int style, WindowHandle mainFrame) {
  auto* fader = new FadeWindow(target.app());
  if (!fader->start(target, durationMs, startAlpha, name, style, mainFrame)) {
    // Once the window exists, destroying it also deletes the object through onFinalDestroy, so a
    // delete here as well would free it twice. Without a window that path is not available and the
    // object is deleted directly.
    if (fader->exists()) {
      fader->destroy();  // deletes it
    } else {
      delete fader;
    }
    return nullptr;
  }
  return fader;
}

FadeWindow* FadeWindow::overHandle(framework::Application& app, WindowHandle target, uint32_t durationMs,
                                   uint8_t startAlpha, const std::string& name, int style, WindowHandle mainFrame) {
  Window* w = app.fromHandle(target);
  return w ? overWindow(*w, durationMs, startAlpha, name, style, mainFrame) : nullptr;
}

bool FadeWindow::start(Window& target, uint32_t durationMs, uint8_t startAlpha, const std::string& name, int style,
                       WindowHandle mainFrame) {
  if (!target.exists() || startAlpha < kAlphaStep) return false;
  delta_ = motionDelta(style);
  alpha_ = startAlpha;
  period_ = tickPeriod(durationMs, startAlpha);
  // The picture is taken once: a tick only changes the alpha and the position.
  picture_ = target.snapshot();
  framework::CreateParams p;
  p.className = "STATIC";
  p.title = name;
  p.rect = target.screenRect();
  p.owner = mainFrame;
  p.style = framework::kWsPopup | framework::kWsDisabled;
  p.exStyle = framework::kWsExLayered | framework::kWsExToolWindow | framework::kWsExTransparent |
              framework::kWsExTopmost | framework::kWsExNoActivate;
  if (!create(p)) return false;
  // The alpha is set before the window is shown, so it first appears at its starting strength.
  setLayeredAlpha(alpha_);
  show(framework::ShowCommand::NoActivate);
  // A timer that cannot be set counts as failure, because the window would otherwise stay up
  // without ever fading; overWindow then destroys it.
  return setTimer(kFadeTimer, period_);
}

void FadeWindow::onPaint(framework::Canvas& canvas) { canvas.picture(0, 0, picture_); }

void FadeWindow::onTimer(uint32_t id) {
  if (id != kFadeTimer) return;
  ++ticks_;
  // Checked before subtracting, since the unsigned 8-bit alpha would wrap round to nearly opaque.
  // A start of 12 goes to 7, then 2, and the third tick closes the window.
  if (alpha_ < kAlphaStep) {
    killTimer(kFadeTimer);
    show(framework::ShowCommand::Hide);
    post(framework::kWmClose);  // closed from the queue, not from inside its own tick
    return;
  }
  alpha_ = static_cast<uint8_t>(alpha_ - kAlphaStep);
  setLayeredAlpha(alpha_);
  Rect r = rect();
  r.left += delta_.left;
  r.top += delta_.top;
  r.right += delta_.right;
  r.bottom += delta_.bottom;
  move(r);
}

int closeWindowsByTitle(framework::Application& app, const std::string& name) {
  Window* first = app.findWindow("", name);
  if (first == nullptr) return 0;
  WindowHandle last = first->handle();
  // Sent rather than posted, so the close is handled before the search goes on.
  first->send(framework::kWmClose);
  int found = 1;
  for (int i = 0; i < 5; ++i) {
    // The one sent WM_CLOSE is gone by now; the search then starts from the top again,
    // where the earlier ones no longer are.
    const WindowHandle after = app.fromHandle(last) ? last : 0;
    // Posted closes are not handled yet, so those windows still turn up; searching after the last
    // one keeps it from being counted twice.
    Window* next = app.findWindow("", name, after);
    if (next == nullptr) break;
    next->post(framework::kWmClose);
    last = next->handle();
    ++found;
  }
  return found;
}

}  // namespace qrv::ui
