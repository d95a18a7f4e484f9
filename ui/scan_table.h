#pragma once
// ScanTable: what the Wireless Inspector's list shows, without the window. Every
// network the adapter's scans reported keeps a row holding a copy of the last scan-list
// entry seen for it; a row missing from the latest scan stays, marked not seen. The
// table turns a row into the list's ten cells (text and picture index) and compares two
// rows for the column sorts. Window-free: no Qt, so tests can drive it on bytes.
//
// The scan list comes from the driver and so from outside the program: it is walked
// with the driver room's bounds-checked walk (driver/bssid_list.h), an entry's name
// length above 32 counts as 32, and fields past an entry's own length read as 0.
//
// Not thread-safe by itself: the inspector keeps it under its scan lock.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qrv::ui {

/// One scan-list entry as a row keeps it: the first 120 bytes of the driver's item
/// (length, address, name, privacy, signal, network type, configuration, mode, rates),
/// zero past the item's own length.
class ScanEntry {
 public:
  static constexpr size_t kBytes = 120;
  /// The signal value that marks a row not seen in the latest scan.
  static constexpr int32_t kNotSeen = -32767;

  ScanEntry() = default;
  /// Copies an item of the driver's walk (at most kBytes of it).
  explicit ScanEntry(std::span<const uint8_t> item);

  std::array<uint8_t, 6> macAddress() const;
  /// The name's length, at most 32.
  uint32_t ssidLength() const;
  /// The name bytes (ssidLength of them).
  std::string_view ssid() const;
  /// The 36-byte NDIS_802_11_SSID as stored (length word and 32 name bytes), the length
  /// word cut to 32.
  std::array<uint8_t, 36> ssidStruct() const;
  uint32_t privacy() const { return u32(48); }
  int32_t rssi() const { return static_cast<int32_t>(u32(52)); }
  void setRssi(int32_t dbm);
  uint32_t networkTypeInUse() const { return u32(56); }
  uint32_t beaconPeriod() const { return u32(64); }
  uint32_t dsConfig() const { return u32(72); }  ///< kHz
  uint32_t infrastructureMode() const { return u32(92); }
  bool seen() const { return rssi() != kNotSeen; }
  const std::array<uint8_t, kBytes>& bytes() const { return bytes_; }

 private:
  uint32_t u32(size_t at) const;
  std::array<uint8_t, kBytes> bytes_{};
};

/// The pictures of the inspector's image list, by index.
enum ScanImage : int {
  kImageBlank = 0,
  kImageComputer = 1,
  kImageAccessPoint = 2,
  kImagePadlock = 3,
  kImageBandB = 4,
  kImageBandA = 5,
  kImageBandG = 6,
  kImageSignal1 = 7,  ///< one bar; 8 to 12 are two to six bars
  kImageSignal6 = 12,
  kImageSeen = 13,     ///< filled magenta dot
  kImageNotSeen = 14,  ///< empty circle
};

/// One cell of the list: its text and picture (-1: none).
struct ScanCell {
  std::string text;
  int image = -1;
  bool operator==(const ScanCell&) const = default;
};

class ScanTable {
 public:
  static constexpr int kColumns = 10;
  /// The columns: heading and width in pixels.
  struct Column {
    const char* heading;
    int width;
  };
  static const std::array<Column, kColumns>& columns();

  /// Names the maker of a hardware address (the vendor table in the program).
  using VendorLookup = std::function<std::string(const std::array<uint8_t, 6>&)>;

  explicit ScanTable(VendorLookup vendor);

  /// Takes a scan-list reply: false when it is untrusted or announces no item, and then
  /// nothing changes. Otherwise every row is marked not seen, and each item in order
  /// updates the row of its name and address or is appended as a new row.
  bool update(std::span<const uint8_t> reply);
  /// Forgets every row.
  void clear() { rows_.clear(); }

  size_t size() const { return rows_.size(); }
  /// Row `i` in table order (the order rows were first seen).
  const ScanEntry& row(size_t i) const { return *rows_[i]; }
  /// A stable key of row `i` for the list's row data: it stays with the row until clear.
  uintptr_t key(size_t i) const { return reinterpret_cast<uintptr_t>(rows_[i].get()); }
  /// The row of a key, or null.
  const ScanEntry* find(uintptr_t key) const;

  /// The ten cells of a row.
  std::vector<ScanCell> cells(const ScanEntry& entry) const;
  /// The signal picture for `dbm` (a seen row).
  static int signalImage(int32_t dbm);

  /// Below 0 puts `a` before `b` in column `column`'s sort; `flagSet` is the column's
  /// direction flag (set on the first click, which gives the order the column is known
  /// for; clear gives the reverse).
  int compare(int column, const ScanEntry& a, const ScanEntry& b, bool flagSet) const;
  /// The place of a network type in its column's sort: 802.11a lowest, FH and b equal,
  /// then g, then the fourth type, any later type last.
  static int networkTypePlace(uint32_t type);

 private:
  std::vector<std::unique_ptr<ScanEntry>> rows_;
  VendorLookup vendor_;
};

/// "%02X:%02X:%02X:%02X:%02X:%02X".
std::string macText(const std::array<uint8_t, 6>& mac);

}  // namespace qrv::ui
