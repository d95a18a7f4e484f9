#pragma once
// The in-memory profile of the editor and of the conversion. Profiles themselves live
// only in the registry (see registry_layout.h); a record is filled from a key, edited
// on the user-interface thread and stored again by ProfileStore::save.

#include "netconfig/adapter_entry.h"
#include "netconfig/tcpip_settings.h"

#include <cstdint>
#include <string>

namespace qrv::profiles {

/// Flags of ProfileRecord::editMode.
inline constexpr uint32_t kEditExisting = 1;  ///< an existing profile is being edited
inline constexpr uint32_t kEditNew = 2;       ///< a new profile is being created
inline constexpr uint32_t kEditActive = 4;    ///< the profile named by ActiveProfile80211: the marker follows a rename

/// The TCP/IP part of a profile.
using netconfig::TcpipSettings;

struct ProfileRecord {
  std::string name;           ///< the profile and key name, at most 30 bytes
  std::string previousName;   ///< the name stored under when the editor opened it; empty for a new profile
  uint32_t editMode = 0;      ///< kEditExisting, kEditNew, kEditActive
  int32_t order = -1;         ///< Order; -1 = not ordered
  uint32_t autoSwitch = 0;    ///< Switch
  /// A copy of the adapter's entry the profile is edited for; its profile fields
  /// (wireless, adHoc, privacy, constructAdhoc, networkType, frequencyKHz, encryption,
  /// authMode, keyIndex, ssid, keyData) carry the profile's values, the rest tells the
  /// editor about the adapter (description, supportedBands, wpaSupported, builtIn).
  netconfig::AdapterEntry wireless;
  TcpipSettings tcpip;
};

}  // namespace qrv::profiles
