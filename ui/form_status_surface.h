#pragma once
// FormStatusSurface: the status logic's surface over a form made from the main page's
// template. Texts go to the controls by id (an animated static slides its new text in),
// show, enable and check act on the controls, and the icons and the gauge are kept here
// for the form's paint, which draws them in the places the hidden placeholders mark.
// User-interface thread only.

#include "framework/form.h"
#include "ui/adapter_status_view.h"

namespace qrv::ui {

class FormStatusSurface final : public StatusSurface {
 public:
  /// The form the surface works on (null: every call does nothing); it outlives the use.
  void attach(framework::Form* form) { form_ = form; }

  void setText(int id, std::string_view text) override;
  std::string text(int id) const override;
  void show(int id, bool shown) override;
  void enable(int id, bool enabled) override;
  void check(int id, bool checked) override;
  void showIcons(const StatusIcons& icons) override;
  void showGauge(int fillWidth) override;

  const StatusIcons& icons() const { return icons_; }
  bool iconsShown() const { return iconsShown_; }
  /// The gauge's fill width; -1 while the gauge is erased.
  int gaugeFill() const { return gaugeFill_; }

 private:
  framework::Form* form_ = nullptr;
  StatusIcons icons_;
  bool iconsShown_ = false;
  int gaugeFill_ = -1;
};

}  // namespace qrv::ui
