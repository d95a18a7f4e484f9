/*
 * Draws a group box with a rounded frame whose top edge is broken by its caption, in the colours
 * of the current scheme. The constructor fixes the font and a language step, the layout turns
 * these and the control's size into client coordinates, and painting only consumes that layout.
 */
#include "ui/round_group_box.h"

#include "framework/canvas.h"

namespace qrv::ui {

using framework::Canvas;
using framework::Rect;

namespace {
constexpr int kFaceText = 10;   // the catalogue's face of the interface language
constexpr int kCorner = 9;      // corner ellipse, both ways
constexpr int kCaptionLeft = 10;
}  // namespace

RoundGroupBox::RoundGroupBox(framework::Application& app, const ColourScheme& scheme,
                             const common::MessageCatalogue& catalogue)
    : GroupBox(app), scheme_(scheme) {
  const bool korean = catalogue.language() == common::Language::Korean;
  languageStep_ = korean ? 0 : 1;
  captionFont_ = framework::FontChoice{catalogue.text(kFaceText), korean ? 12 : 14, 600, true};
}

RoundGroupBox::Layout RoundGroupBox::layout() const {
  const Rect r = rect();
  const Rect client{0, 0, r.width(), r.height()};
  // The step moves the frame, not the caption: the top edge is at 5 for Korean and 7 otherwise,
  // while the caption's y comes to 0 in both.
  const int frameTop = client.top + languageStep_ * 2 + 5;
  const int captionWidth = Canvas::measure(framework::stripPrefix(title()), captionFont_).width();
  Layout l;
  l.frame = Rect{client.left, frameTop, client.right, client.bottom};
  // A caption 50 wide gives a gap from x 10 to 63, 3 past the text's end.
  l.gap = Rect{client.left + kCaptionLeft, frameTop, client.left + captionWidth + 13, frameTop + 2};
  l.caption = framework::Point{client.left + kCaptionLeft, frameTop - languageStep_ * 2 - 5};
  return l;
}

void RoundGroupBox::onPaint(Canvas& canvas) {
  const Layout l = layout();
  canvas.roundRect(l.frame, kCorner, kCorner, scheme_.groupFrame(), std::nullopt);
  // Must follow the frame and precede the text, since it erases the edge behind the caption.
  canvas.rectangle(l.gap, std::nullopt, scheme_.brush());
  const Rect r = rect();
  const Rect captionRect{l.caption.x, l.caption.y, r.width(), r.height()};
  canvas.text(captionRect, title(), captionFont_, scheme_.groupCaption(),
              framework::kDtLeft | framework::kDtSingleLine);
}

}  // namespace qrv::ui
