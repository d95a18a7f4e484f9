#pragma once
// NoDevicePage: the page the frame shows instead of the main page while there is no
// adapter to manage (no network device, or the driver is gone): the program icon
// beside a message that slides in, two rounded groups of advice, and the main page's
// banner at its top-left, all in the current colour scheme. The main view shows it and
// leaves it again through its page-switch message.

#include "common/message_catalogue.h"
#include "common/template_table.h"
#include "ui/animated_static.h"
#include "ui/colour_scheme.h"
#include "ui/pages.h"

#include <memory>

namespace qrv::ui {

class NoDevicePage : public Page {
 public:
  /// The message's control, and how it is drawn.
  static constexpr int kMessageId = 1100;
  static constexpr int kMessageSize = 14;
  static constexpr Rgb kMessageAccent{200, 0, 0};
  static constexpr int kMessageWeight = 700;
  /// The banner bitmaps of the main page: Korean and English.
  static constexpr int kBannerKorean = 207;
  static constexpr int kBannerEnglish = 219;

  /// `scheme` and `catalogue` outlive the page.
  NoDevicePage(framework::Application& app, const common::DialogTemplateTable& templates, const ColourScheme& scheme,
               const common::MessageCatalogue& catalogue)
      : Page(app, templates, kNoDevicePage), scheme_(scheme), catalogue_(catalogue) {}

  /// Fits the frame to the page and styles the message.
  void OnInitialUpdate() override;

  /// The banner resource this page draws (by the interface language).
  int bannerId() const;
  AnimatedStatic* message() const { return controlAs<AnimatedStatic>(kMessageId); }

 protected:
  std::unique_ptr<framework::Control> makeControl(const framework::ControlTemplate& t) override;
  std::optional<framework::ControlColours> onControlColour(framework::Control& control) override;
  bool paintsItself() const override { return true; }
  void onPaint(framework::Canvas& canvas) override;
  /// Shown again, the page takes the scheme chosen meanwhile.
  void onShowChanged(bool visible) override;

 private:
  const ColourScheme& scheme_;
  const common::MessageCatalogue& catalogue_;
};

}  // namespace qrv::ui
