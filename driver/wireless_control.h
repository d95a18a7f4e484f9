#pragma once
// Wireless control: everything the program does to a wireless adapter, through public
// NDIS 802.11 OIDs queried and set on one adapter over the driver channel. Joining or
// building the network of a profile (the heart of an apply), key text to key bytes,
// looking for an ad hoc network, restarting and releasing the radio, and parking the
// adapter on a network that does not exist.
//
// Every operation takes the adapter entry to work on and runs on the calling thread
// (the apply worker's, or the caller's for the radio operations); the driver channel
// serialises the requests of all threads. Status texts go out through the
// AdapterStatus port. What is set and queried is traced on the "wireless" channel by
// OID name and value; a key appears only as its length.
//
// Encryption values. The profile editor stores only 0 (none), 1 (WEP) and 2 (TKIP). Any
// other number can only come from a damaged or foreign profile; since we cannot know
// which protection it meant, setNetwork sets no encryption status for it and ends as a
// failed set does (message 15, result 10) instead of joining the network without
// encryption, which would silently downgrade it.

#include "driver/adapter_entry.h"
#include "driver/adapter_status.h"
#include "driver/driver_channel.h"
#include "platform/clock.h"
#include "platform/random_bytes.h"
#include "platform/trace.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace qrv::driver {

class WirelessControl {
 public:
  /// Result codes of setNetwork (they become the apply's result).
  static constexpr int kSuccess = 0;
  static constexpr int kFailure = 10;

  /// What wireless control needs; references must outlive it. The hooks come from the
  /// rooms above (the options, the profile markers, the main page); a null hook does
  /// nothing (exclusiveMode: off).
  struct Ports {
    DriverChannel& channel;
    platform::Clock& clock;
    AdapterStatus& status;
    platform::Trace& trace;
    platform::RandomBytes& random;
    /// Whether the program manages the wireless network (the ExclusiveMode option).
    std::function<bool()> exclusiveMode;
    /// Demotes the active profile marker to the candidate marker.
    std::function<void()> demoteActive;
    /// Shows "(Disconnected)" as the main page's connection line for `adapter` and
    /// refreshes the page (called only for the adapter the page shows).
    std::function<void(AdapterEntry& adapter)> showDisconnected;
  };

  explicit WirelessControl(Ports ports);

  /// Configures `a` for the profile values held in it and joins or builds its network:
  /// mode, authentication, the key (WEP), the encryption status and the name, in this
  /// order. Returns kSuccess once joined (the name read back matches) or once an ad hoc
  /// network was built or found already built; kFailure otherwise. A failed set ends at
  /// once with message 15; what was set before stays set.
  int setNetwork(AdapterEntry& a);

  /// The key bytes of a key text into `out` (32 bytes); returns their number. Empty: 0.
  /// Exactly 5 or 13 characters: the characters themselves. Otherwise hexadecimal
  /// digits, two per byte, high half first (an odd count leaves the last low half 0);
  /// a non-digit counts as 0, digits past the 64th are not read.
  static size_t keyFromText(std::string_view text, uint8_t out[32]);

  /// Whether an ad hoc network whose name begins with `a`'s ssid is in the adapter's
  /// scan list. A failed, empty or untrusted list gives false.
  bool findAdhoc(AdapterEntry& a);

  /// Takes `a` off any network with its radio left on: clears powerSaving and lostTick,
  /// sets infrastructure mode and a random 32-byte name no network has, then waits
  /// 300 ms. Failed sets are ignored.
  void restartRadio(AdapterEntry& a);

  /// Disassociates `a`; whether the set succeeded.
  bool releaseRadio(AdapterEntry& a);

  /// Holds `a` on a network that does not exist (infrastructure mode, BSSID F0:..:F0,
  /// name "!!QRV3 Virtual AP!!_1234567890"), so it stays still while it scans. Failed
  /// sets are ignored.
  void parkOnVirtualNetwork(AdapterEntry& a);

 private:
  /// The ad hoc step: kSuccess or kFailure when it decides the result, -1 to go on.
  int adhocStep(AdapterEntry& a);
  /// Key and encryption status (steps 5 and 6); false on a failed set or an unknown value.
  bool setEncryption(AdapterEntry& a);
  /// Adds the WEP key by ADD_KEY or ADD_WEP; false when a set failed.
  bool addWepKey(AdapterEntry& a);
  /// Waits for the connect and checks the name read back.
  bool joined(AdapterEntry& a, std::string_view ssid);
  bool setDword(AdapterEntry& a, uint32_t oid, uint32_t value);
  bool setSsid(AdapterEntry& a, std::span<const uint8_t> name, bool traceName);
  bool setRaw(AdapterEntry& a, uint32_t oid, std::span<const uint8_t> value, std::string_view traced);
  /// Ends setNetwork on a failed set.
  int failedSet(AdapterEntry& a);

  Ports ports_;
};

}  // namespace qrv::driver
