#pragma once
// AdapterTable: the network adapters the driver is bound to, less those the program does
// not manage, as up to 8 AdapterEntry records. An entry's index is the adapter's number
// everywhere (device combo item data, messages to the main view); a pointer to an entry
// stays valid while the entry keeps its slot. The table lives as long as the program and
// is rebuilt in place when the driver's bindings change, keeping the state of adapters
// that are still present.
//
// Threads. Enumeration and refreshAdapter run on the user-interface thread,
// matchIndications and refreshAdapterQuick in the monitor loop, and the apply worker
// writes its own fields of an entry. Every field of an entry is kept whole on its own
// (see adapter_entry.h), so a reader on another thread sees an old or a new value, never
// half of one. The count is one atomic word. All driver requests go through the one
// driver channel, which takes one request at a time.

#include "driver/driver_channel.h"
#include "netconfig/adapter_entry.h"
#include "netconfig/device_priority.h"
#include "netconfig/tcpip_config.h"
#include "platform/binding_order.h"
#include "platform/ip_helper.h"
#include "platform/registry.h"
#include "platform/trace.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace qrv::netconfig {

/// The catalogue text an entry's status starts with after discovery ("In use").
inline constexpr int kMsgInUse = 29;
/// Driver device names longer than this many UTF-16 units are not the driver's.
inline constexpr size_t kDeviceNameUnits = 128;
/// Size of one FetchIndications record: 2-byte state, 256-byte UTF-16 device name.
inline constexpr size_t kIndicationRecordBytes = 258;

class AdapterTable {
 public:
  /// What the table uses; all must outlive it. `text` gives a catalogue text by number
  /// in the interface language.
  struct Ports {
    driver::DriverChannel& driver;
    platform::Registry& registry;
    platform::IpHelper& ipHelper;
    platform::BindingOrder& bindings;
    platform::Trace& trace;
    std::function<std::string(int)> text;
  };

  explicit AdapterTable(Ports ports);
  AdapterTable(const AdapterTable&) = delete;
  AdapterTable& operator=(const AdapterTable&) = delete;

  /// The number of adapters in the table (0 until the first enumeration).
  size_t count() const { return count_.load(); }
  /// Entry `index` (< kMaxAdapters; only the first count() are adapters).
  AdapterEntry& at(size_t index) { return entries_[index]; }
  const AdapterEntry& at(size_t index) const { return entries_[index]; }
  /// The entry's index, or -1 for a pointer that is not one of the table's adapters.
  int indexOf(const AdapterEntry* entry) const;
  /// The adapter first in the TCP/IP binding order, or null.
  AdapterEntry* primary() const { return primary_.load(); }
  /// Remembers `entry` (one of the table's, or null) as first in the binding order.
  void setPrimary(AdapterEntry* entry) { primary_.store(entry); }
  /// The table's view of the binding order, for the adapters in it.
  const DevicePriority& devicePriority() const { return priority_; }

  /// Forgets every adapter (the driver was opened again: old bindings mean nothing).
  void resetCount();

  /// Discovery as start-up and a binding change run it: enumerateAdapters, then
  /// refreshAdapter on every entry, then classifyBuiltIn. Traces the adapters found.
  void discover();

  /// Rebuilds the table from the driver's bindings and ends with RegisterEvents. Entries
  /// still present (same device name and description) keep all their state.
  void enumerateAdapters();
  /// Settles the builtIn marks: at most one built-in adapter of each kind.
  void classifyBuiltIn();
  /// Full refresh of one entry: addresses, power, media, speed, wireless details.
  void refreshAdapter(AdapterEntry& entry);
  /// Refresh after a media indication or an address change: no addresses, and
  /// `connected` on the powered-on path is left as the indications matched it.
  void refreshAdapterQuick(AdapterEntry& entry);
  /// Applies a FetchIndications reply of `recordCount` records (`records` holds their
  /// bytes; records past its end are ignored). Returns the index of the last entry
  /// matched, or count + 16 when none matched.
  size_t matchIndications(uint32_t recordCount, std::span<const uint8_t> records);
  /// Addresses from the IP helper; false (fields kept) when the adapter is not listed.
  bool readIpInfo(AdapterEntry& entry);
  /// Band, WPA, network name, mode, channel, network type and signal of a wireless entry.
  void readWirelessDetails(AdapterEntry& entry);

 private:
  enum class Binding { kept, added, dropped, failed };
  Binding takeBinding(uint32_t index, std::span<const AdapterEntry> previous);
  void setUpNewEntry(AdapterEntry& entry, const std::string& description);
  std::string readPnpInstanceId(const std::string& deviceName);
  std::string readStoredIpAddress(const std::string& deviceName);
  /// Text value `value` of HKEY_LOCAL_MACHINE key `path`, at most `maxBytes`; empty when
  /// the key or value cannot be read.
  std::string readMachineText(const std::string& path, const char* value, size_t maxBytes);
  std::optional<uint32_t> queryDword(const AdapterEntry& entry, uint32_t oid);
  void readLinkState(AdapterEntry& entry, bool touchConnected);
  void traceEntry(const char* what, size_t index);

  Ports ports_;
  DevicePriority priority_;
  std::array<AdapterEntry, kMaxAdapters> entries_;
  std::atomic<size_t> count_{0};
  std::atomic<AdapterEntry*> primary_{nullptr};
};

}  // namespace qrv::netconfig
