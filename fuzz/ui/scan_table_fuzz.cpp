// Two scan-list replies of any bytes, one after the other, into the inspector's rows
// (the first input byte says where the first reply ends): the rows never hold more than
// the entries the replies carried, a reply that is not taken changes nothing, every
// cell keeps to its column (pictures of the image list, a name of at most 32 bytes, an
// address of 17 characters), and every sort but the name's is antisymmetric.

#include "ui/scan_table.h"

#include <cstdlib>
#include <span>
#include <string>

using qrv::ui::ScanCell;
using qrv::ui::ScanEntry;
using qrv::ui::ScanTable;

namespace {

std::string fakeVendor(const std::array<uint8_t, 6>& mac) { return mac[0] & 1 ? "" : std::string(mac[1] % 8, 'v'); }

void check(const ScanTable& t) {
  for (size_t i = 0; i < t.size(); ++i) {
    const std::vector<ScanCell> cells = t.cells(t.row(i));
    if (cells.size() != ScanTable::kColumns) std::abort();
    for (const ScanCell& c : cells) {
      if (c.image < -1 || c.image > 14) std::abort();
    }
    if (cells[4].text.size() > 32 || cells[5].text.size() != 17) std::abort();
    if (t.find(t.key(i)) != &t.row(i)) std::abort();
    for (size_t j = 0; j < t.size(); ++j) {
      for (int column = 0; column < ScanTable::kColumns; ++column) {
        // Every order but the name's (which compares over the first name's length
        // only) is antisymmetric, so sorting it is well defined.
        const int ij = t.compare(column, t.row(i), t.row(j), true);
        const int ji = t.compare(column, t.row(j), t.row(i), true);
        if (ij < -1 || ij > 1 || (column != 4 && ij != -ji)) std::abort();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::span<const uint8_t> input(data + 1, size - 1);
  const size_t split = input.size() * data[0] / 255;
  ScanTable t(fakeVendor);
  size_t entries = 0;
  for (std::span<const uint8_t> reply : {input.first(split), input.subspan(split)}) {
    const size_t before = t.size();
    std::vector<int32_t> signals;
    for (size_t i = 0; i < t.size(); ++i) signals.push_back(t.row(i).rssi());
    if (t.update(reply)) {
      entries += (reply.size() - 4) / 96;  // no entry is shorter than its fields
    } else {
      if (t.size() != before) std::abort();
      for (size_t i = 0; i < t.size(); ++i) {
        if (t.row(i).rssi() != signals[i]) std::abort();
      }
    }
    if (t.size() > entries) std::abort();
    check(t);
  }
  return 0;
}
