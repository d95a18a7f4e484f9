/*
 * Keeps a list of wireless networks across successive scans and turns its rows into list cells and
 * a sort order. update() reads a scan reply, marks the known rows as not seen, then overwrites or
 * appends a row for each item, so networks missing from the latest reply stay listed. ScanEntry
 * holds an item's raw bytes and decodes the fields on demand. A row's address is its key for
 * find(), and cells() and compare() depend on the column order set in columns().
 */
#include "ui/scan_table.h"

#include "driver/adapter_entry.h"
#include "driver/bssid_list.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace qrv::ui {

namespace {
// Byte offsets into an entry. The 4-byte name length sits directly before the name, which lets
// ssidStruct() copy both in one run.
constexpr size_t kMacAt = 4;
constexpr size_t kSsidLengthAt = 12;
constexpr size_t kSsidAt = 16;
constexpr uint32_t kSsidMax = 32;

// The thresholds of the signal pictures, strongest first.
constexpr int32_t kSignalSteps[] = {-40, -50, -60, -70, -80};

// order() passes its difference as long long, so two unsigned 32-bit fields can be subtracted
// without wrapping: 0 against 4294967295 gives -1.
int sign(long long v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// Ascending order of two numbers.
int order(long long a, long long b) { return sign(a - b); }

// Case-insensitive name order over the first name's length, as the list has always
// compared names: a name that is a prefix of the other counts as equal.
int nameOrder(const ScanEntry& a, const ScanEntry& b) {
  const std::string_view x = a.ssid();
  const auto& y = b.bytes();
  for (size_t i = 0; i < x.size(); ++i) {
    const int cx = std::tolower(static_cast<unsigned char>(x[i]));
    // Reads the raw name field of b without looking at its length; i stays below 32 because ssid()
    // is clamped, so the read stays inside the field.
    const int cy = std::tolower(y[kSsidAt + i]);
    if (cx != cy) return cx < cy ? -1 : 1;
    // Both names hold a NUL here, so the bytes after it don't count.
    if (cx == 0) break;
  }
  return 0;
}
}  // namespace

// ---- ScanEntry

ScanEntry::ScanEntry(std::span<const uint8_t> item) {
  // An item longer than kBytes loses its tail; a shorter one fills only the front.
  std::copy_n(item.begin(), std::min(item.size(), kBytes), bytes_.begin());
}

uint32_t ScanEntry::u32(size_t at) const {
  return uint32_t{bytes_[at]} | uint32_t{bytes_[at + 1]} << 8 | uint32_t{bytes_[at + 2]} << 16 |
         uint32_t{bytes_[at + 3]} << 24;
}

// Stores the value low byte first, the order u32() reads: -60 becomes C4 FF FF FF.
void ScanEntry::setRssi(int32_t dbm) {
  const auto v = static_cast<uint32_t>(dbm);
  for (size_t i = 0; i < 4; ++i) bytes_[52 + i] = static_cast<uint8_t>(v >> (8 * i));
}

std::array<uint8_t, 6> ScanEntry::macAddress() const {
  std::array<uint8_t, 6> mac{};
  std::copy_n(bytes_.begin() + kMacAt, 6, mac.begin());
  return mac;
}

// Limits the length found in the item to the 32-byte name field, so a stored 200 reads as 32 and
// ssid() can't run past the name.
uint32_t ScanEntry::ssidLength() const { return std::min(u32(kSsidLengthAt), kSsidMax); }

std::string_view ScanEntry::ssid() const {
  return {reinterpret_cast<const char*>(bytes_.data() + kSsidAt), ssidLength()};
}

std::array<uint8_t, 36> ScanEntry::ssidStruct() const {
  std::array<uint8_t, 36> out{};
  std::copy_n(bytes_.begin() + kSsidLengthAt, out.size(), out.begin());
  // Replaces the copied raw length with the clamped one, so the length and the 32 name bytes
  // agree.
  const uint32_t length = ssidLength();
  for (size_t i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(length >> (8 * i));
  return out;
}

// ---- ScanTable

const std::array<ScanTable::Column, ScanTable::kColumns>& ScanTable::columns() {
  static const std::array<Column, kColumns> kColumnsTable = {{{"", 30},
                                                              {"", 22},
                                                              {"", 22},
                                                              {"", 22},
                                                              {"SSID", 150},
                                                              {"Mac Address", 120},
                                                              {"채널", 50},
                                                              {"RSSI", 70},
                                                              {"Beacon", 70},
                                                              {"Vendor", 250}}};
  return kColumnsTable;
}

ScanTable::ScanTable(VendorLookup vendor) : vendor_(std::move(vendor)) {}

bool ScanTable::update(std::span<const uint8_t> reply) {
  if (reply.size() < 4) return false;
  const uint32_t count = uint32_t{reply[0]} | uint32_t{reply[1]} << 8 | uint32_t{reply[2]} << 16 |
                         uint32_t{reply[3]} << 24;
  // Dividing the space left, instead of multiplying the count, keeps a huge count from overflowing
  // the check. A rejected reply returns before any row is touched, so the previous scan's state
  // stays.
  if (count == 0 || count > (reply.size() - 4) / driver::BssidList::kMinBytesPerItem) return false;
  // A trusted list: the walk stops at an item that is too short or runs past the reply.
  const std::vector<std::span<const uint8_t>> items = driver::BssidList::items(reply);
  // Has to come before the merge: items in the reply bring their own RSSI back, and rows without
  // one keep the kNotSeen mark.
  for (auto& row : rows_) row->setRssi(ScanEntry::kNotSeen);
  for (std::span<const uint8_t> item : items) {
    ScanEntry entry(item);
    const std::string_view name = entry.ssid();
    auto same = std::find_if(rows_.begin(), rows_.end(), [&](const std::unique_ptr<ScanEntry>& row) {
      const auto& stored = row->bytes();
      return std::memcmp(stored.data() + kSsidAt, name.data(), name.size()) == 0 &&
             row->macAddress() == entry.macAddress();
    });
    // Overwriting in place keeps the row's address, and with it the key. New rows are allocated
    // singly, so growth of the vector doesn't move them either.
    if (same != rows_.end()) {
      **same = entry;
    } else {
      rows_.push_back(std::make_unique<ScanEntry>(entry));
    }
  }
  return true;
}

// The key is only compared as a number and never dereferenced, so an unknown key just gives null.
const ScanEntry* ScanTable::find(uintptr_t key) const {
  for (const auto& row : rows_) {
    if (reinterpret_cast<uintptr_t>(row.get()) == key) return row.get();
  }
  return nullptr;
}

// Counts the thresholds the reading falls below: -55 is under -40 and -50, so k is 2 and the
// result kImageSignal6 - 2. Exactly -40 still gets the top picture, and anything under -80 gives k
// = 5. The six picture numbers must be consecutive.
int ScanTable::signalImage(int32_t dbm) {
  int k = 0;
  while (k < 5 && dbm < kSignalSteps[k]) ++k;
  return kImageSignal6 - k;
}

std::vector<ScanCell> ScanTable::cells(const ScanEntry& e) const {
  std::vector<ScanCell> out(kColumns);
  out[0].image = e.seen() ? kImageSeen : kImageNotSeen;
  const uint32_t mode = e.infrastructureMode();
  out[1].image = mode == 0 ? kImageComputer : mode == 1 ? kImageAccessPoint : kImageBlank;
  const uint32_t type = e.networkTypeInUse();
  out[2].image = type == 2 ? kImageBandA : type == 3 ? kImageBandG : kImageBandB;
  out[3].image = e.privacy() != 0 ? kImagePadlock : kImageBlank;
  // The name as a C text: it ends at a NUL within its length.
  const std::string_view name = e.ssid();
  // find() gives npos when there is no NUL, and min then keeps the whole name.
  out[4].text = std::string(name.substr(0, std::min(name.size(), name.find('\0'))));
  out[5].text = macText(e.macAddress());
  out[6].text = std::to_string(static_cast<int32_t>(driver::channelFromFrequency(e.dsConfig())));
  out[7].image = e.seen() ? signalImage(e.rssi()) : kImageBlank;
  out[8].text = std::to_string(static_cast<int32_t>(e.beaconPeriod())) + " msec";
  out[9].text = vendor_ ? vendor_(e.macAddress()) : std::string();
  return out;
}

// Ranks the network types for sorting; 0 and 1 share a place, and unknown values rank last.
int ScanTable::networkTypePlace(uint32_t type) {
  switch (type) {
    case 2: return 0;
    case 0:
    case 1: return 1;
    case 3: return 2;
    case 4: return 3;
    default: return 4;
  }
}

// A negative result puts a before b. For RSSI with the flag set, -70 against -40 gives -1, so the
// weaker signal comes first.
int ScanTable::compare(int column, const ScanEntry& a, const ScanEntry& b, bool flagSet) const {
  // Each column's order with the flag set; a clear flag reverses it.
  int c = 0;
  switch (column) {
    case 0: c = order(a.seen(), b.seen()); break;                                  // not seen first
    case 1: c = -order(a.infrastructureMode(), b.infrastructureMode()); break;     // infrastructure first
    // The minus turns the ranking round: with the flag set, unknown types lead and type 2 ends the
    // list.
    case 2: c = -order(networkTypePlace(a.networkTypeInUse()), networkTypePlace(b.networkTypeInUse())); break;
    case 3: c = -order(a.privacy() != 0, b.privacy() != 0); break;                 // private first
    case 4: c = -nameOrder(a, b); break;                                            // descending
    case 5: c = sign(std::memcmp(a.bytes().data() + kMacAt, b.bytes().data() + kMacAt, 6)); break;
    // Sorts by the stored frequency value, while cells() shows the channel derived from it.
    case 6: c = -order(a.dsConfig(), b.dsConfig()); break;                          // descending
    case 7: c = order(a.rssi(), b.rssi()); break;
    case 8: c = order(a.beaconPeriod(), b.beaconPeriod()); break;
    case 9: {
      // The lookup runs twice per comparison; without one both names are empty and the rows tie.
      const std::string va = vendor_ ? vendor_(a.macAddress()) : std::string();
      const std::string vb = vendor_ ? vendor_(b.macAddress()) : std::string();
      c = -sign(std::strcmp(va.c_str(), vb.c_str()));  // descending, byte order
      break;
    }
    default: return 0;
  }
  return flagSet ? c : -c;
}

std::string macText(const std::array<uint8_t, 6>& m) {
  // Six pairs of digits, five colons and the closing NUL make 18.
  char text[18];
  std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
  return text;
}

}  // namespace qrv::ui
