#pragma once
// HoverButton: the push button of the pages and dialogs. It notices the mouse coming in
// by taking the mouse capture on the first move over it and lets the capture go when the
// pointer leaves with no button held, so it knows it is hovered without the pointer
// entering and leaving events of the toolkit. It draws as a standard push button; the
// hover and pressed flags show in its readable state.

#include "framework/control.h"

namespace qrv::ui {

/// Messages the button answers besides the mouse (the system's numbers).
inline constexpr uint32_t kWmCancelMode = 0x001F;
inline constexpr uint32_t kWmCaptureChanged = 0x0215;
/// The left-button bit of a mouse message's word parameter.
inline constexpr framework::WParam kMkLButton = 0x0001;

class HoverButton : public framework::PushButton {
 public:
  static constexpr uint32_t kHoverTimer = 1;
  static constexpr uint32_t kHoverPeriodMs = 50;

  explicit HoverButton(framework::Application& app) : PushButton(app) {}

  bool hovered() const { return hovered_; }
  bool pressed() const { return pressed_; }
  /// The mouse moved to `client` (button-relative pixels) with the left button down or up.
  void mouseMove(framework::Point client, bool leftDown);
  /// The owner was made inactive: the hover ends.
  void ownerDeactivated() { endHover(); }

  /// Also takes the mouse messages sent to it (kWmMouseMove with kMkLButton and the point
  /// packed in the long parameter, kWmLButtonDown and Up), kWmCancelMode and
  /// kWmCaptureChanged, as a real mouse produces them.
  framework::LResult onMessage(uint32_t message, framework::WParam wParam, framework::LParam lParam) override;

 protected:
  bool onMouse(uint32_t message, framework::Point client) override;
  void onCaptureLost() override;
  void onFocus(bool gained) override;
  void onEnableChanged(bool enabled) override;
  void onTimer(uint32_t id) override;
  std::string stateDetails() const override;

 private:
  bool pointerOverMe(framework::Point client) const;
  void captureLost();
  void endHover();

  bool hovered_ = false;
  bool pressed_ = false;
};

}  // namespace qrv::ui
