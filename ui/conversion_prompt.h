#pragma once
// ConversionPrompt: the small modal question shown when profiles of the previous
// version are found: the program icon, the news, the product name sliding in, the
// question and its warning, the "never ask again until program exit" box, and Yes and
// No. Either answer keeps whether the box was ticked. Painted on the framed background
// of the current scheme.

#include "common/message_catalogue.h"
#include "common/template_table.h"
#include "framework/form.h"
#include "profiles/profile_conversion.h"
#include "ui/colour_scheme.h"

#include <QImage>

#include <memory>

namespace qrv::ui {

class ConversionPrompt : public framework::Dialog {
 public:
  /// The product name's control and how it is drawn.
  static constexpr int kProductNameId = 1075;
  static constexpr int kProductNameSize = 12;
  static constexpr Rgb kProductNameAccent{255, 0, 128};
  static constexpr int kProductNameWeight = 700;
  /// "Never ask again until program exit".
  static constexpr int kNeverAskId = 1073;

  /// `scheme` and `catalogue` outlive the dialog.
  ConversionPrompt(framework::Application& app, const common::DialogTemplateTable& templates, const ColourScheme& scheme,
                   const common::MessageCatalogue& catalogue)
      : Dialog(app, templates[common::TemplateSlot::conversionPrompt]), scheme_(scheme), catalogue_(catalogue) {}

  /// Shows the prompt modally over `owner` and returns the answer (No when it could not
  /// be shown).
  profiles::ProfileConversion::Answer ask(framework::Window* owner);

  bool neverAsk() const { return neverAsk_; }
  /// The background picture (null before the dialog opens and after it closed).
  const QImage& background() const { return background_; }

 protected:
  std::unique_ptr<framework::Control> makeControl(const framework::ControlTemplate& t) override;
  std::optional<framework::ControlColours> onControlColour(framework::Control& control) override;
  void onInitDialog() override;
  void onOk() override;
  void onCancel() override;
  void onDestroy() override;
  bool paintsItself() const override { return true; }
  void onPaint(framework::Canvas& canvas) override;

 private:
  void keepNeverAsk();

  const ColourScheme& scheme_;
  const common::MessageCatalogue& catalogue_;
  QImage background_;
  bool neverAsk_ = false;
};

}  // namespace qrv::ui
