#pragma once
// PageSwitch: the main frame's change of page. The frame shows one page at a time in its
// pane (the main page, the editor's two pages, the settings page, the no-device page);
// a change hides the page left, remembers it as the previous page (the frame keeps
// exactly one), swaps the pane ids so the page shown always holds the frame's first
// pane id, tells the main view what the change means (save the edited profile, check
// the adapter's active profile, toggle exclusive mode, show the priority line again),
// and with the animation option on lets a ghost of the page left fade out over it.
// User-interface thread only.
//
// Pages are known by a key, the Korean template number of the page (101 main page, 103
// wireless, 104 TCP/IP, 185 settings, 187 no-device); a key names a run-time class and
// the page is found among the frame's views by that class.

#include "framework/form.h"
#include "framework/frame_window.h"
#include "netconfig/adapter_entry.h"
#include "ui/pages.h"

#include <cstdint>
#include <functional>

namespace qrv::ui {

/// The page keys (the main page's, kMainPageKey, is in pages.h).
inline constexpr int kWirelessPageKey = 103;
inline constexpr int kTcpIpPageKey = 104;
inline constexpr int kSettingsPageKey = 185;
inline constexpr int kNoDevicePageKey = 187;

/// The run-time class name a page key names; null for a key that names no page.
const char* pageClassName(int key);

/// What a page change tells the main view (0: nothing).
enum class PageNotice : int {
  none = 0,
  saveProfile = 1,         ///< save the profile being edited
  checkActiveProfile = 2,  ///< put the adapter back on its active profile when it left it
  toggleExclusive = 3,     ///< toggle exclusive mode (the monitor's switch)
  showPriority = 4,        ///< show the device priority line again
};

/// The fade styles of the page changes (FadeWindow's motion styles).
inline constexpr int kFadeInPlace = 4;     ///< between the main page and the no-device page
inline constexpr int kFadeDriftRight = 5;  ///< a page returns (finish, cancel)
inline constexpr int kFadeDriftLeft = 6;   ///< a page opens a deeper page

/// The fader of the page left.
inline constexpr const char* kSwitchFaderName = "QRV3_SWITCHFADER";
inline constexpr uint32_t kSwitchFadeMs = 250;
inline constexpr uint8_t kSwitchFadeAlpha = 255;
/// The pane id of the page shown.
inline constexpr int kFirstPaneId = 0xE900;

class PageSwitch {
 public:
  struct Ports {
    /// The frame whose pane shows the pages; its views are the pages.
    framework::FrameWindow& frame;
    /// The frame's record of the page shown before the present one (null: none yet).
    framework::FormView*& previousPage;
    /// The AnimateWnd option: whether the page left fades out.
    std::function<bool()> animate;
    /// Tells the main view what a change means (called for notices other than none).
    std::function<void(PageNotice notice, netconfig::AdapterEntry* adapter)> notifyView;
  };

  /// The ports' objects outlive the switch.
  explicit PageSwitch(Ports ports) : ports_(std::move(ports)) {}

  /// Shows `page`, or the previous page when `page` is null, with `notice` and
  /// `adapter` for the main view and fade style `fadeStyle` for the page left. Showing
  /// the previous page twice in a row toggles between the last two pages. A second fade
  /// closes a running one first. False when there is nothing to show (no page given and
  /// none before) or the page is not one of the frame's views; nothing changes then.
  bool show(framework::FormView* page, PageNotice notice, netconfig::AdapterEntry* adapter, int fadeStyle);

  /// The frame's view of page `key`, or null.
  framework::FormView* find(int key) const;

  /// The page shown, and the one shown before it (null: none yet).
  framework::FormView* active() const { return ports_.frame.activeView(); }
  framework::FormView* previous() const { return ports_.previousPage; }

 private:
  void swapPaneIds(framework::FormView& shown, framework::FormView& left);
  void fadeOut(framework::FormView& left, int fadeStyle);

  Ports ports_;
};

}  // namespace qrv::ui
