#pragma once
// The maker of a network adapter from the first bytes of its hardware address, for the
// Wireless Inspector's "Vendor" column. The table is constant data built into the
// program (ui/vendor_table_records.cpp, made by tools/vendor_table/): no set-up, no
// state, safe to call from any thread. Window-free: builds without Qt.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace qrv::ui {

/// One prefix record: six address bytes in transmission order (the address's first byte
/// first), of which the first `count` (3, 4 or 6) count; the bytes past them are 0.
struct VendorPrefix {
  uint8_t bytes[6];
  uint8_t count;
};

class VendorTable {
 public:
  static constexpr size_t kRecordCount = 6566;
  /// A name's longest length in bytes, without its terminating NUL.
  static constexpr size_t kMaxNameBytes = 50;

  using Address = std::array<uint8_t, 6>;

  /// Where a search ended: the record met (-1 for none) and the records compared.
  struct Search {
    int record;
    int steps;
  };

  /// The name of the record the search meets for `key`; an empty text when none. The
  /// text is static and NUL-terminated (its `data()` is a C string).
  static std::string_view lookup(const Address& key);

  /// The search behind `lookup`: halving from the whole table, each step comparing the
  /// key's first bytes with a record's counted bytes; equal ends it. Because counts
  /// differ, it finds the record the halving meets, which need not be the longest
  /// matching prefix, and it can miss a shorter record that matches too.
  static Search search(const Address& key);

  /// The records in table order (ascending by their six bytes, the shorter first on
  /// equal bytes), and their names in the same order.
  static std::span<const VendorPrefix, kRecordCount> prefixes();
  static std::span<const char* const, kRecordCount> names();
};

}  // namespace qrv::ui
