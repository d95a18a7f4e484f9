#pragma once
// Window message numbers and the parameter types of numbered messages. The program's own
// messages (kWmUser + n) keep their numbers; word and long parameters travel unchanged.

#include <cstdint>

namespace qrv::framework {

/// A window's handle: a small number, never reused while the program runs; 0 means none.
using WindowHandle = uint32_t;
/// The word parameter of a message.
using WParam = uintptr_t;
/// The long parameter of a message.
using LParam = intptr_t;
/// The result of a handled message.
using LResult = intptr_t;

inline constexpr uint32_t kWmCreate = 0x0001;
inline constexpr uint32_t kWmDestroy = 0x0002;
inline constexpr uint32_t kWmClose = 0x0010;
inline constexpr uint32_t kWmQuit = 0x0012;
inline constexpr uint32_t kWmShowWindow = 0x0018;
inline constexpr uint32_t kWmNotify = 0x004E;
inline constexpr uint32_t kWmCommand = 0x0111;
inline constexpr uint32_t kWmTimer = 0x0113;
inline constexpr uint32_t kWmMouseMove = 0x0200;
inline constexpr uint32_t kWmLButtonDown = 0x0201;
inline constexpr uint32_t kWmLButtonUp = 0x0202;
inline constexpr uint32_t kWmLButtonDblClk = 0x0203;
inline constexpr uint32_t kWmRButtonDown = 0x0204;
inline constexpr uint32_t kWmRButtonUp = 0x0205;
inline constexpr uint32_t kWmRButtonDblClk = 0x0206;
inline constexpr uint32_t kWmPowerBroadcast = 0x0218;
inline constexpr uint32_t kWmUser = 0x0400;
/// First number handed out for registered (named) messages.
inline constexpr uint32_t kFirstRegisteredMessage = 0xC000;

/// Command identifiers of the standard buttons, as dialog results.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdAbort = 3;
inline constexpr int kIdRetry = 4;
inline constexpr int kIdIgnore = 5;
inline constexpr int kIdYes = 6;
inline constexpr int kIdNo = 7;

/// Notification codes carried in the high word of a WM_COMMAND word parameter.
inline constexpr uint16_t kBnClicked = 0;
inline constexpr uint16_t kCbnSelChange = 1;
inline constexpr uint16_t kEnSetFocus = 0x0100;
inline constexpr uint16_t kEnKillFocus = 0x0200;
inline constexpr uint16_t kEnChange = 0x0300;

/// Builds a word parameter from a low and a high half.
constexpr WParam makeWParam(uint16_t low, uint16_t high) {
  return static_cast<WParam>(low) | (static_cast<WParam>(high) << 16);
}
constexpr uint16_t loWord(uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
constexpr uint16_t hiWord(uintptr_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }

/// Show commands, with the system's numbers.
enum class ShowCommand : int {
  Hide = 0,
  Normal = 1,
  ShowMinimized = 2,
  ShowMaximized = 3,
  NoActivate = 4,
  Show = 5,
  Minimize = 6,
  ShowMinNoActive = 7,
  ShowNa = 8,
  Restore = 9,
  Default = 10,
};

}  // namespace qrv::framework
