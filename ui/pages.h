#pragma once
// The four further pages of the main frame, each a form view on its template slot, known
// to the frame by the Korean template number of its page. Their working controls come
// with the pages themselves (profile editor, settings page, no-device page).

#include "common/template_table.h"
#include "framework/form.h"
#include "framework/frame_window.h"

#include <string>

namespace qrv::ui {

/// A page: its key, pane id, run-time class name and template slot.
struct PageSpec {
  int key;
  int paneId;
  const char* className;
  common::TemplateSlot slot;
};

/// The main page's key (the main view itself, not a Page).
inline constexpr int kMainPageKey = 101;

inline constexpr PageSpec kWirelessPage{103, 0xE901, "QRV3Wireless", common::TemplateSlot::wireless};
inline constexpr PageSpec kTcpIpPage{104, 0xE902, "QRV3TcpIp", common::TemplateSlot::tcpip};
inline constexpr PageSpec kSettingsPage{185, 0xE903, "QRV3Option", common::TemplateSlot::settings};
inline constexpr PageSpec kNoDevicePage{187, 0xE904, "QRV3NoDevs", common::TemplateSlot::noDevice};

class Page : public framework::FormView {
 public:
  Page(framework::Application& app, const common::DialogTemplateTable& templates, const PageSpec& spec)
      : FormView(app, templates[spec.slot]), spec_(spec) {}

  const PageSpec& spec() const { return spec_; }
  /// Creates the page hidden inside `frame` with its pane id and class name.
  bool createIn(framework::FrameWindow& frame) { return createView(frame, spec_.paneId, spec_.className); }
  /// The page's initial update (its controls' first state); nothing yet.
  virtual void OnInitialUpdate() {}

 private:
  PageSpec spec_;
};

}  // namespace qrv::ui
