// Any six address bytes (shorter inputs are zero-filled): the search ends within 14 steps,
// a record it meets matches the key in its counted bytes and has a name within bounds,
// and a key under a three-byte record with nothing longer beneath it is always found.

#include "ui/vendor_table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

using qrv::ui::VendorPrefix;
using qrv::ui::VendorTable;

namespace {

// Three-byte prefixes as numbers: those of plain three-byte records, and those with a
// longer record beneath them.
struct Prefixes {
  std::set<unsigned> plain;
  std::set<unsigned> covered;
  Prefixes() {
    for (const VendorPrefix& r : VendorTable::prefixes()) {
      const unsigned p = unsigned(r.bytes[0]) << 16 | unsigned(r.bytes[1]) << 8 | r.bytes[2];
      (r.count == 3 ? plain : covered).insert(p);
    }
    for (unsigned p : covered) plain.erase(p);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Prefixes prefixes;
  VendorTable::Address key{};
  std::memcpy(key.data(), data, std::min(size, key.size()));

  const VendorTable::Search found = VendorTable::search(key);
  if (found.steps < 1 || found.steps > 14) std::abort();
  const std::string_view name = VendorTable::lookup(key);
  if (name.data() == nullptr || name.data()[name.size()] != '\0') std::abort();

  if (found.record >= 0) {
    if (found.record >= static_cast<int>(VendorTable::kRecordCount)) std::abort();
    const VendorPrefix& r = VendorTable::prefixes()[found.record];
    if (std::memcmp(key.data(), r.bytes, r.count) != 0) std::abort();
    if (name.empty() || name.size() > VendorTable::kMaxNameBytes) std::abort();
    if (name != VendorTable::names()[found.record]) std::abort();
  } else if (!name.empty()) {
    std::abort();
  }
  const unsigned p = unsigned(key[0]) << 16 | unsigned(key[1]) << 8 | key[2];
  if (prefixes.plain.count(p) && found.record < 0) std::abort();
  return 0;
}
