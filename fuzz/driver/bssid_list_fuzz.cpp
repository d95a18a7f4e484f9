// The scan-list walk over any reply bytes: it must never read outside the reply, and
// what it returns must keep to the list's own rules.

#include "driver/bssid_list.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> reply(data, size);
  const auto items = qrv::driver::BssidList::parse(reply);
  // A trusted list holds 100 bytes per announced item, so it never yields more items
  // than that, and every name fits its 32-byte field.
  if (items.size() * qrv::driver::BssidList::kMinBytesPerItem > (size < 4 ? 0 : size - 4)) std::abort();
  for (const auto& item : items) {
    if (item.ssid.size() > 32) std::abort();
  }
  return 0;
}
