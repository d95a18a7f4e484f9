#pragma once
// The main view's window messages, offsets from the first user message number. Workers
// send or post them to hand work to the user-interface thread.

#include "framework/messages.h"

#include <memory>
#include <string>

namespace qrv::ui {

using framework::kWmUser;

inline constexpr uint32_t kMsgApplyDone = kWmUser + 1;        ///< send: the ApplyRequest; returns the apply result
inline constexpr uint32_t kMsgOfferConversion = kWmUser + 2;  ///< post: offer the old-profile conversion
inline constexpr uint32_t kMsgTrayCallback = kWmUser + 3;     ///< the tray icon's callback
inline constexpr uint32_t kMsgInfoNotice = kWmUser + 4;       ///< post: adapter, notice text
inline constexpr uint32_t kMsgWarningNotice = kWmUser + 5;    ///< post: adapter, notice text
inline constexpr uint32_t kMsgNetworkRegained = kWmUser + 6;  ///< post: adapter
inline constexpr uint32_t kMsgCablePlugged = kWmUser + 7;     ///< post: adapter
inline constexpr uint32_t kMsgSwitchTimer = kWmUser + 8;      ///< post: adapter
inline constexpr uint32_t kMsgCableUnplugged = kWmUser + 9;   ///< post: adapter
inline constexpr uint32_t kMsgForeignJoin = kWmUser + 10;     ///< post: adapter (IP support)
inline constexpr uint32_t kMsgFastestFirst = kWmUser + 11;    ///< send: fastest adapter first in priority
inline constexpr uint32_t kMsgShowPriority = kWmUser + 12;    ///< send: show the device priority again
inline constexpr uint32_t kMsgPageSwitch = kWmUser + 13;      ///< send: 1 main page, 0 no-device page
inline constexpr uint32_t kMsgBindingsChanged = kWmUser + 14; ///< send: enumerate the adapters again
inline constexpr uint32_t kMsgRebuildList = kWmUser + 15;     ///< send: rebuild the profile list
inline constexpr uint32_t kMsgPowerEvent = kWmUser + 16;      ///< post: power event, event data

/// The long parameter of WM_USER+4 and +5: a copy of the notice text that the handler
/// takes over and frees, so the sender may reuse its own buffer at once. A sender whose
/// post fails frees it again with takeNoticeText.
inline framework::LParam noticeTextParam(std::string text) {
  return reinterpret_cast<framework::LParam>(new std::string(std::move(text)));
}
/// Takes the notice text of a WM_USER+4 or +5 over (null for 0).
inline std::unique_ptr<std::string> takeNoticeText(framework::LParam lParam) {
  return std::unique_ptr<std::string>(reinterpret_cast<std::string*>(lParam));
}

/// The system's messages the frame and view handle (WM_POWERBROADCAST is the framework's).
using framework::kWmPowerBroadcast;
inline constexpr uint32_t kWmWtsSessionChange = 0x02B1;

/// Command numbers of the menus.
inline constexpr uint16_t kCmdAnimation = 32772;
inline constexpr uint16_t kCmdExit = 32773;
inline constexpr uint16_t kCmdExclusive = 32775;
inline constexpr uint16_t kCmdOpen = 32776;
inline constexpr uint16_t kCmdSetting = 32777;
inline constexpr uint16_t kCmdAppAbout = 57664;
inline constexpr uint16_t kCmdAppExit = 57665;
inline constexpr uint16_t kCmdHelpFinder = 57667;

}  // namespace qrv::ui
