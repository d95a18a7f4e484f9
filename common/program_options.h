#pragma once
// The program-wide options, kept as numbers in the root key of the profile store and in
// memory while the program runs. Workers read them while the user-interface thread
// writes them, so each is an atomic word or byte (relaxed: a reader sees the old or the
// new value, nothing in between).

#include "platform/registry.h"

#include <atomic>
#include <cstdint>
#include <string_view>

namespace qrv::common {

/// The root key of profiles and options, below HKEY_USERS.
inline constexpr std::string_view kRootKeyPath = ".DEFAULT\\Software\\Quorvane";

class ProgramOptions {
 public:
  /// Options read from and written to `registry`, which must outlive them.
  explicit ProgramOptions(platform::Registry& registry);

  /// Sets every option to its default, then reads the root key (missing or unreadable
  /// values keep their defaults) and normalises ManualSwitch, DisablePopup and Scheme.
  void load();
  /// Writes every option except ManualSwitch in one registry transaction; creates the
  /// root key when missing. Registry failures are silent.
  void save();
  /// Writes ManualSwitch alone, only when the root key exists.
  void saveManualSwitch();

  // The options (registry value names in the comments).
  std::atomic<uint8_t> animateWnd{0};        ///< AnimateWnd: fade effects
  std::atomic<uint32_t> manualSwitch{1};     ///< ManualSwitch: 1 manual, 0 automatic switching
  std::atomic<uint8_t> exclusiveMode{0};     ///< ExclusiveMode: manage the built-in wireless adapter
  std::atomic<uint8_t> ipSupportMode{0};     ///< IpSupportMode
  std::atomic<uint32_t> devPriority{0};      ///< DevPriority: 0 none, 1 last applied, 2 link speed
  std::atomic<uint8_t> autoSwitch8023{1};    ///< 8023AutoSwitch
  std::atomic<uint8_t> intCheck8023{0};      ///< 8023IntCheck
  std::atomic<uint8_t> suspendNic{1};        ///< SuspendNIC
  std::atomic<int32_t> disablePopup{1};      ///< DisablePopup: 0 popup, 1 balloon, 2 none
  std::atomic<int32_t> scheme{0};            ///< Scheme: colour scheme 0 to 10

 private:
  void setDefaults();
  platform::Registry& registry_;
};

/// The machine's Run entry that starts the program at log-on with the autostart flag.
class StartWithWindows {
 public:
  static constexpr std::string_view kRunKeyPath = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
  static constexpr std::string_view kValueName = "QRV3";
  static constexpr std::string_view kAutostartFlag = "-aUtOsTaRtFrOmReG";

  /// `programPath` is the running program's full path (cut to 511 bytes, never inside a
  /// character).
  StartWithWindows(platform::Registry& registry, std::string_view programPath);

  /// True when the entry can be read and, both in upper case, contains this program's path.
  bool isOn() const;
  /// Writes (on) or deletes (off) the entry; failures are silent.
  void set(bool on);

  /// The data written for this program: "\"PATH\" -aUtOsTaRtFrOmReG".
  std::string entryText() const;

 private:
  platform::Registry& registry_;
  std::string path_;
};

}  // namespace qrv::common
