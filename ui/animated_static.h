#pragma once
// AnimatedStatic: the static text of every value a page shows. A new text slides into
// place from a few pixels below in the accent colour and settles into the scheme's text
// colour over 15 ticks of 40 ms (600 ms); showing the control again replays the slide.
// A control too small for its text grows to the right and downwards, never back. It
// paints itself with the scheme it was given, which outlives it.

#include "common/message_catalogue.h"
#include "framework/control.h"
#include "ui/colour_scheme.h"

#include <cstddef>
#include <string>

namespace qrv::ui {

class AnimatedStatic : public framework::StaticText {
 public:
  static constexpr int kSlideTicks = 15;
  static constexpr uint32_t kSlideTimer = 1;
  static constexpr uint32_t kSlidePeriodMs = 40;
  /// The text buffer holds at most this many bytes (UTF-8, never cut inside a character).
  static constexpr size_t kTextLimit = 255;

  /// `scheme` and `catalogue` outlive the control.
  AnimatedStatic(framework::Application& app, const ColourScheme& scheme, const common::MessageCatalogue& catalogue)
      : StaticText(app), scheme_(scheme), catalogue_(catalogue) {}

  /// Sets the font (`size` pixels, 2 more outside Korean; `weight`; the interface face)
  /// and the accent colour. The first call takes the control's present text as its own
  /// and slides it in; it also sets the no-prefix style, which keeps the default colours.
  void setFont(int size, Rgb accent, int weight);
  /// Shows `text` (cut to kTextLimit bytes) and starts the slide; nothing when it is the
  /// text shown already. Widens or lengthens the control when the text does not fit.
  void setText(const std::string& text);
  /// Copies the text into `destination` of `length` bytes with its terminating NUL (cut
  /// on a character boundary); nothing when `length` is 0.
  void copyText(char* destination, size_t length) const;

  std::string text() const override {
    return onUi([this] { return buffer_; });
  }
  int slideCounter() const {
    return onUi([this] { return counter_; });
  }
  bool initialised() const { return initialised_; }
  const framework::FontChoice& font() const { return font_; }

  /// What the next paint draws: the text's offset below the top and its colour.
  struct Look {
    int offset = 0;
    Rgb colour;
  };
  Look look() const;

 protected:
  QWidget* makeWidget(QWidget* parent) override;
  void onTextChanged() override {}
  void onCreate() override {}
  bool paintsItself() const override { return true; }
  void onPaint(framework::Canvas& canvas) override;
  void onTimer(uint32_t id) override;
  void onShowChanged(bool visible) override;
  std::string stateDetails() const override;

 private:
  void fitText();
  void startSlide();

  const ColourScheme& scheme_;
  const common::MessageCatalogue& catalogue_;
  framework::FontChoice font_;
  Rgb accent_;
  std::string buffer_;
  int counter_ = 0;
  bool initialised_ = false;
};

}  // namespace qrv::ui
