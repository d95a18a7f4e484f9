#pragma once
// RoundGroupBox: the group box of every page: a frame with rounded corners in the
// scheme's group-frame colour and an italic caption in the group-caption colour that
// sits in a gap of the frame's top edge. The scheme outlives the control.

#include "common/message_catalogue.h"
#include "framework/control.h"
#include "ui/colour_scheme.h"

namespace qrv::ui {

class RoundGroupBox : public framework::GroupBox {
 public:
  RoundGroupBox(framework::Application& app, const ColourScheme& scheme, const common::MessageCatalogue& catalogue);

  /// 0 for Korean, 1 otherwise: moves the frame 2 pixels down per step below the caption.
  int languageStep() const { return languageStep_; }
  const framework::FontChoice& captionFont() const { return captionFont_; }

  /// Where the paint puts its parts, in client pixels.
  struct Layout {
    framework::Rect frame;    ///< the rounded rectangle
    framework::Rect gap;      ///< the strip of the scheme brush over the frame's top edge
    framework::Point caption; ///< the caption's top left
  };
  Layout layout() const;

 protected:
  bool paintsItself() const override { return true; }
  void onPaint(framework::Canvas& canvas) override;

 private:
  const ColourScheme& scheme_;
  framework::FontChoice captionFont_;
  int languageStep_;
};

}  // namespace qrv::ui
