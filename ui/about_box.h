#pragma once
// The About box: a modal dialog on template slot 0 with the product name, the version
// and the maker's line (animated labels), a skinned Close button with blue text, the
// framed panel background of the pages' colour scheme, and the tunnel animation of the
// effect library below the lines, run by the program's effect host while the box is
// open. Closing the box (its button, Escape, the window's close) stops the animation
// first.

#include "common/message_catalogue.h"
#include "common/template_table.h"
#include "framework/form.h"
#include "platform/display_devices.h"
#include "ui/colour_scheme.h"
#include "ui/effect_host.h"

#include <QImage>

#include <string>

namespace qrv::ui {

class CAboutDlg : public framework::Dialog {
 public:
  /// `effects` is the program's one effect host; `displays` tells which graphics
  /// adapter the machine has (some are too slow for the hardware path); `scheme` gives
  /// the panel and label colours. All must outlive the box.
  CAboutDlg(framework::Application& app, const common::DialogTemplateTable& templates,
            const common::MessageCatalogue& catalogue, EffectHost& effects, platform::DisplayDevices& displays,
            const ColourScheme& scheme)
      : Dialog(app, templates[common::TemplateSlot::about]),
        catalogue_(catalogue),
        effects_(effects),
        displays_(displays),
        scheme_(scheme) {}

  /// The Close button's text colour.
  static constexpr Rgb kButtonText{0, 0, 255};

  /// 1, or 0 when display device 0 names an INTEL or SIS adapter (any letter case).
  static int hardwareFlag(platform::DisplayDevices& displays);

 protected:
  std::unique_ptr<framework::Control> makeControl(const framework::ControlTemplate& t) override;
  std::optional<framework::ControlColours> onControlColour(framework::Control& control) override;
  bool paintsItself() const override { return true; }
  void onPaint(framework::Canvas& canvas) override;
  void onInitDialog() override;
  void onTimer(uint32_t id) override;
  void onOk() override;
  void onCancel() override;
  void onDestroy() override;

 private:
  /// The stop sequence every way of closing runs first: DestroyAll, a repaint, and up
  /// to 2000 ms for the effect thread to come back, with the box's messages still
  /// handled meanwhile.
  void stopEffect();

  const common::MessageCatalogue& catalogue_;
  EffectHost& effects_;
  platform::DisplayDevices& displays_;
  const ColourScheme& scheme_;
  /// The panel, drawn once for the client size when the box opens.
  QImage background_;
};

}  // namespace qrv::ui
