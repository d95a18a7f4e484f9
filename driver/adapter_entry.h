#pragma once
// One network adapter as the program knows it: its identity from the driver's
// bindings, its kind and bands, its live state, and the engine's fields for it. The
// same record is the wireless part of a profile being edited: the profile values
// SSID, IBSS, 80211mode, DSConfig, Privacy, ConstructAdhoc, Auth, Encryption, Key,
// KeyData and 802.11NIC live in the fields of the same meaning, so an entry can be
// compared with, and filled from, a profile. The record lives with the driver channel,
// whose wireless control works on it; the table of entries and discovery are the
// network-configuration room's (netconfig/adapter_table.h).
//
// Threads. The user-interface thread, the monitor, the apply workers and the IP-support
// worker all read and write entries without a common lock, so every field is kept
// whole on its own:
//  - number fields are SharedWord: a relaxed atomic word, so a reader sees the old or
//    the new value and never a torn one;
//  - text fields are SharedText: set() and get() copy the whole text under the field's
//    own small lock (held for the copy of a few hundred bytes at most, never across a
//    wait or a call out), so a reader sees the old or the new text, never half of each.
//    Any thread may write a text field; concurrent writers end with one of the texts
//    whole (the last one to take the lock).
// A copy of a whole entry (the editor's ProfileRecord takes one) copies field by field:
// each field is whole, but the copy is no snapshot of the entry at one instant.
//
// Texts are UTF-8. A text longer than its field is cut to the field's byte limit on a
// character boundary, as every narrow buffer of the program is.

#include "platform/utf8.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

namespace qrv::driver {

/// The table holds at most this many adapters.
inline constexpr size_t kMaxAdapters = 8;

/// A number shared between threads without a lock: relaxed loads and stores.
template <class T>
class SharedWord {
 public:
  SharedWord(T v = T{}) : v_(v) {}  // NOLINT: used like the plain number it stands for
  SharedWord(const SharedWord& o) : v_(o.load()) {}
  SharedWord& operator=(const SharedWord& o) {
    store(o.load());
    return *this;
  }
  SharedWord& operator=(T v) {
    store(v);
    return *this;
  }
  operator T() const { return load(); }  // NOLINT
  T load() const { return v_.load(std::memory_order_relaxed); }
  void store(T v) { v_.store(v, std::memory_order_relaxed); }
  /// Stores `v` and returns the value it replaced, in one step: of two threads that
  /// exchange at once, exactly one sees the old value.
  T exchange(T v) { return v_.exchange(v, std::memory_order_acq_rel); }

 private:
  std::atomic<T> v_;
};

/// A text field of at most `Limit` bytes, kept whole against readers on other threads.
template <size_t Limit>
class SharedText {
 public:
  static constexpr size_t kLimit = Limit;

  SharedText() = default;
  SharedText(std::string_view text) { set(text); }  // NOLINT
  SharedText(const SharedText& o) {
    std::lock_guard lock(o.mutex_);
    std::memcpy(bytes_, o.bytes_, sizeof bytes_);
  }
  SharedText& operator=(const SharedText& o) {
    if (this != &o) set(o.get());
    return *this;
  }
  SharedText& operator=(std::string_view text) {
    set(text);
    return *this;
  }

  /// Replaces the text: up to the first NUL of `text`, cut to `Limit` bytes without
  /// splitting a character.
  void set(std::string_view text) {
    const size_t nul = text.find('\0');
    const std::string kept = platform::cutUtf8(text.substr(0, nul), Limit);
    std::lock_guard lock(mutex_);
    std::memset(bytes_, 0, sizeof bytes_);
    std::memcpy(bytes_, kept.data(), kept.size());
  }
  void clear() { set({}); }

  /// A copy of the whole text.
  std::string get() const {
    std::lock_guard lock(mutex_);
    return std::string(bytes_, ::strnlen(bytes_, Limit));
  }
  bool empty() const { return get().empty(); }
  /// Whether the text equals `text` byte for byte.
  bool equals(std::string_view text) const { return get() == text; }

 private:
  mutable std::mutex mutex_;
  char bytes_[Limit + 1] = {};  // zero-filled; always terminated
};

/// One adapter; see the file's opening comment for the threading rule. Fields in the
/// order of the record the program was designed with. Flags hold 0 or 1; addresses are
/// IPv4 in their registry form (the 4 bytes in memory are the octets in order, see
/// platform/ipv4_dword.h).
struct AdapterEntry {
  // ---- Identity from the driver's binding.
  /// The driver's device name of the binding, "\DEVICE\{GUID}" (128 UTF-16 units at the
  /// driver; kept here as UTF-8). From its ninth character on it is the adapter GUID.
  SharedText<384> deviceName;
  /// The adapter's description from the driver (256 UTF-16 units at the driver).
  SharedText<768> description;

  // ---- Live state and engine fields.
  SharedWord<uint32_t> poweredOn;      ///< the radio or device is powered on
  SharedWord<uint32_t> indicated;      ///< mark used while matching driver indications
  SharedWord<uint32_t> wireless;       ///< 1 = IEEE 802.11 adapter; profile value 802.11NIC
  SharedWord<uint32_t> connected;      ///< media connected
  SharedWord<uint32_t> adHoc;          ///< live: IBSS mode; profile value IBSS
  SharedWord<uint32_t> wpaSupported;   ///< the driver reports WPA support
  SharedWord<uint32_t> privacy;        ///< profile value Privacy
  SharedWord<uint32_t> constructAdhoc; ///< profile value ConstructAdhoc (this adapter hosts the ad hoc network)
  SharedWord<uint32_t> tcpipInProgress;  ///< the apply worker is setting TCP/IP
  SharedWord<uint32_t> suspended;      ///< automatic handling held off while a dialog works on it
  SharedWord<uint32_t> applying;       ///< a profile apply runs on this adapter
  SharedWord<uint32_t> profileInEffect;  ///< the last apply succeeded; profileName is in effect
  SharedWord<uint32_t> builtIn;        ///< the built-in adapter of its kind
  SharedWord<uint32_t> timerArmed;     ///< the automatic-switch timer is armed
  SharedWord<uint32_t> powerSaving;    ///< the radio was released to save power
  SharedWord<uint32_t> commandRunning; ///< the address is being reset to DHCP for another adapter
  SharedWord<uint32_t> userStopped;    ///< the user pressed Disconnect or Disable
  SharedWord<uint32_t> timerStart;     ///< tick count when timerArmed was set
  SharedWord<uint32_t> lostTick;       ///< tick count when the network was lost; 0 = not counting
  SharedWord<uint32_t> applyMode;      ///< 1 = apply started by the user or the wired probe, 0 = by the engine
  SharedWord<uint32_t> supportedBands; ///< bit 0 = 802.11a, bit 1 = 802.11b, bit 2 = 802.11g
  SharedWord<uint32_t> networkType;    ///< 0 FH, 1 DS (b), 2 OFDM5 (a), 3 OFDM24 (g); profile value 80211mode
  SharedWord<uint32_t> linkSpeed;      ///< in units of 10 kbit/s (5400 = 54 Mbps)
  SharedWord<uint32_t> frequencyKHz;   ///< current frequency; profile value DSConfig
  SharedWord<uint32_t> encryption;     ///< profile value Encryption
  SharedWord<uint32_t> authMode;       ///< profile value Auth
  SharedWord<uint32_t> applyRepeat;    ///< consecutive applies of the same profile
  SharedWord<uint32_t> channel;        ///< channel number derived from frequencyKHz
  SharedWord<uint32_t> keyIndex;       ///< profile value Key
  SharedWord<int32_t> rssi{-1};        ///< signal strength in dBm; -1 = none

  SharedText<31> profileName;          ///< profile being applied or in effect (32-byte field)
  SharedText<31> lastAppliedName;      ///< profile last handed to the apply worker
  SharedText<63> statusText;           ///< the adapter's status line, a catalogue text
  SharedText<67> pnpInstanceId;        ///< Plug and Play instance identifier (68-byte read)
  SharedText<32> ssid;                 ///< network name, at most 32 bytes; profile value SSID
  SharedText<32> constructedSsid;      ///< network name last set or joined
  SharedText<32> keyData;              ///< profile value KeyData (a secret: never traced)

  // ---- TCP/IP state from the IP helper.
  SharedWord<uint32_t> dhcp;           ///< DHCP enabled
  SharedWord<uint32_t> dnsAuto;        ///< DNS servers obtained automatically
  SharedWord<uint32_t> ipAddress;      ///< current address
  SharedWord<uint32_t> configuredIp;   ///< ipAddress, or the stored address of a static adapter showing 0.0.0.0
  SharedWord<uint32_t> subnetMask;
  SharedWord<uint32_t> gateway;        ///< first default gateway
  SharedWord<uint32_t> dnsServer;      ///< first DNS server

  /// The kind as the profile value 802.11NIC stores it: 1 wireless, 0 wired.
  uint32_t kind() const { return wireless != 0 ? 1u : 0u; }
};

/// The channel of a centre frequency in kHz: (f - 5000000) / 5000 from 5 GHz up, else
/// (f - 2407000) / 5000, in unsigned arithmetic (so 2412000 is 1, 5180000 is 36).
inline uint32_t channelFromFrequency(uint32_t kHz) {
  return kHz >= 5000000u ? (kHz - 5000000u) / 5000u : (kHz - 2407000u) / 5000u;
}

}  // namespace qrv::driver
