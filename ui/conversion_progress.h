#pragma once
// ConversionProgress: the small modal window the conversion of old profiles runs in: a
// progress bar in a frame and a hidden address field that parses the old dotted
// addresses. 100 ms after it opens it runs its work on the user-interface thread and
// closes when the work is done; the user cannot close it before. Painted on the framed
// background of the current scheme.

#include "common/template_table.h"
#include "framework/form.h"
#include "profiles/profile_conversion.h"
#include "ui/colour_scheme.h"

#include <QImage>

#include <functional>

namespace qrv::ui {

class ConversionProgress : public framework::Dialog, public profiles::ConversionProgressView {
 public:
  static constexpr int kProgressId = 1071;
  static constexpr int kAddressId = 1074;
  static constexpr uint32_t kStartTimer = 1;
  static constexpr uint32_t kStartDelayMs = 100;

  using Work = std::function<void(profiles::ConversionProgressView&)>;

  /// `scheme` outlives the window.
  ConversionProgress(framework::Application& app, const common::DialogTemplateTable& templates,
                     const ColourScheme& scheme, Work work)
      : Dialog(app, templates[common::TemplateSlot::conversionProgress]), scheme_(scheme), work_(std::move(work)) {}

  /// Shows the window modally over `owner`, runs the work in it and returns once it
  /// closed; false when the window could not be made (the work has not run).
  bool run(framework::Window* owner);

  // ConversionProgressView, while the work runs.
  void setRange(uint32_t count) override;
  void step() override;
  uint32_t parseAddress(std::string_view text) override;

  const QImage& background() const { return background_; }

 protected:
  std::optional<framework::ControlColours> onControlColour(framework::Control& control) override;
  void onInitDialog() override;
  void onTimer(uint32_t id) override;
  void onOk() override {}
  void onCancel() override {}
  void onDestroy() override;
  bool paintsItself() const override { return true; }
  void onPaint(framework::Canvas& canvas) override;

 private:
  const ColourScheme& scheme_;
  Work work_;
  QImage background_;
  bool ran_ = false;
};

}  // namespace qrv::ui
