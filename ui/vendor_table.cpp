/*
 * Finds a maker's name for a hardware address by bisecting a sorted array of prefixes and using
 * the index it meets to read a parallel array of names.
 */
#include "ui/vendor_table.h"

#include "ui/vendor_table_records.h"

#include <cstring>

namespace qrv::ui {

VendorTable::Search VendorTable::search(const Address& key) {
  size_t lo = 0;
  size_t hi = kRecordCount;
  int steps = 0;
  for (;;) {
    const size_t mid = lo + (hi - lo) / 2;
    const VendorPrefix& record = kVendorPrefixes[mid];
    ++steps;
    const int order = std::memcmp(key.data(), record.bytes, record.count);
    if (order == 0) return {static_cast<int>(mid), steps};
    if (order < 0) {
      // Reached only when the key sorts below record 0: hi has dropped to 0, and record 0 is
      // compared a second time before the search gives up.
      if (mid == hi) return {-1, steps};
      hi = mid;
    } else {
      if (mid == lo) return {-1, steps};
      lo = mid;
    }
  }
}

std::string_view VendorTable::lookup(const Address& key) {
  const Search found = search(key);
  return found.record < 0 ? std::string_view("") : std::string_view(kVendorNames[found.record]);
}

std::span<const VendorPrefix, VendorTable::kRecordCount> VendorTable::prefixes() { return kVendorPrefixes; }

std::span<const char* const, VendorTable::kRecordCount> VendorTable::names() { return kVendorNames; }

}  // namespace qrv::ui
