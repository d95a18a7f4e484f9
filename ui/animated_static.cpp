#include "ui/animated_static.h"

#include "framework/window_host.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cstring>

namespace qrv::ui {

using framework::Canvas;
using framework::Rect;

namespace {
// The catalogue's face of the interface language ("굴림" or "Tahoma").
constexpr int kFaceText = 10;
}  // namespace

QWidget* AnimatedStatic::makeWidget(QWidget* parent) {
  return new framework::WidgetHost<QWidget>(this, parent);
}

void AnimatedStatic::setFont(int size, Rgb accent, int weight) {
  onUi([&] {
    if (!initialised_) buffer_ = platform::cutUtf8(title(), kTextLimit);
    const bool korean = catalogue_.language() == common::Language::Korean;
    font_ = framework::FontChoice{catalogue_.text(kFaceText), korean ? size : size + 2, weight, false};
    accent_ = accent;
    setText(buffer_);
    setStyle(style() | framework::kSsNoPrefix);
    initialised_ = true;
  });
}

void AnimatedStatic::setText(const std::string& text) {
  // The text, the counter and the timer belong to the user-interface thread.
  onUi([&] {
    const std::string cut = platform::cutUtf8(text, kTextLimit);
    // The comparison uses the cut text, so two texts that differ only beyond kTextLimit count as
    // the same and start no slide.
    if (initialised_ && cut == buffer_) return;
    buffer_ = cut;
    fitText();
    // The window text follows, so the control reads like any other static text.
    setTitle(buffer_);
    startSlide();
  });
}

// Each dimension grows on its own and never shrinks: a 40 x 12 control whose text needs 60 x 10
// becomes 60 x 12.
void AnimatedStatic::fitText() {
  const Rect need = Canvas::measure(buffer_, font_);
  Rect r = rect();
  if (r.width() >= need.width() && r.height() >= need.height()) return;
  r.right = std::max(r.right, r.left + need.width());
  r.bottom = std::max(r.bottom, r.top + need.height());
  move(r);
}

void AnimatedStatic::startSlide() {
  counter_ = kSlideTicks;
  // The timer needs an existing window; before that only the counter is set, and onShowChanged
  // starts the slide afresh when the control appears.
  if (exists()) setTimer(kSlideTimer, kSlidePeriodMs);
  invalidate();
}

void AnimatedStatic::copyText(char* destination, size_t length) const {
  if (length == 0) return;
  const std::string cut = platform::cutUtf8(text(), length - 1);
  std::memcpy(destination, cut.data(), cut.size());
  destination[cut.size()] = '\0';
}

void AnimatedStatic::onTimer(uint32_t id) {
  if (id != kSlideTimer) return;
  if (counter_ > 0) --counter_;
  // The timer stops at 0, but the repaint below still runs, because it draws the text at its final
  // place and colour.
  if (counter_ == 0) killTimer(kSlideTimer);
  invalidate();
}

void AnimatedStatic::onShowChanged(bool visible) {
  if (visible) startSlide();
}

AnimatedStatic::Look AnimatedStatic::look() const {
  Look look{0, scheme_.text()};
  if (counter_ <= 0) return look;
  look.offset = counter_;
  look.colour = accent_;
  if (counter_ < 4) {
    // The last ticks fade the accent towards black before the text colour takes over.
    auto part = [this](uint8_t v) { return static_cast<uint8_t>(v / 4 * counter_); };
    // Each part is divided before it is multiplied: a part of 200 becomes 150, 100 and 50 at
    // counters 3, 2 and 1. The result stays below 255 and fits its byte.
    look.colour = Rgb{part(accent_.r), part(accent_.g), part(accent_.b)};
  }
  return look;
}

void AnimatedStatic::onPaint(Canvas& canvas) {
  const Rect r = rect();
  const Rect client{0, 0, r.width(), r.height()};
  // The whole client area is filled because the text moves up one pixel per tick and would
  // otherwise leave traces. The shadow is drawn next, so that the text covers it.
  canvas.fill(client, scheme_.background());
  const Look l = look();
  const Rect textRect{client.left, client.top + l.offset, client.right, client.bottom + l.offset};
  const Rect shadowRect{textRect.left + 1, textRect.top + 1, textRect.right + 1, textRect.bottom + 1};
  canvas.text(shadowRect, buffer_, font_, scheme_.textShadow(), framework::kDtLeft);
  canvas.text(textRect, buffer_, font_, l.colour, framework::kDtLeft);
}

std::string AnimatedStatic::stateDetails() const {
  const Look l = look();
  return "slide " + std::to_string(counter_) + " colour " + rgbText(l.colour);
}

}  // namespace qrv::ui
