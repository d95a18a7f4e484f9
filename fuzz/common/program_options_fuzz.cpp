// Any bytes as the values of the program's options in the profile store: each record
// names an option (or a name near one), a type and the data. Loading never reads past
// what is stored, an option whose value is absent keeps its default, a value longer
// than four bytes is not taken, and the normalised options stay in their ranges.

#include "common/program_options.h"
#include "registry_rig.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace qrv::platform;
using qrv::common::ProgramOptions;

constexpr std::array<const char*, 12> kNames = {"AnimateWnd",  "ManualSwitch",   "ExclusiveMode", "IpSupportMode",
                                                "DevPriority", "8023AutoSwitch", "8023IntCheck",  "SuspendNIC",
                                                "DisablePopup", "Scheme",        "SCHEME",        "Scheme2"};

// The number the option reader takes from a stored value: the bytes of a value of at
// most four bytes, zero-extended; nothing for a longer one.
std::optional<uint32_t> taken(const std::vector<uint8_t>& v) {
  if (v.size() > 4) return std::nullopt;
  uint32_t n = 0;
  if (!v.empty()) std::memcpy(&n, v.data(), v.size());
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Registry& reg = qrv::fuzz::fuzzRegistry();
  Registry::Transaction tx(reg);
  if (!tx.ok()) std::abort();
  std::array<std::optional<std::vector<uint8_t>>, kNames.size()> stored;
  for (size_t at = 0; size - at >= 3;) {
    const size_t which = data[at] % kNames.size();
    const uint32_t type = data[at + 1] % 12;
    const size_t length = std::min<size_t>(data[at + 2] % 9, size - at - 3);
    const uint8_t* bytes = data + at + 3;
    at += 3 + length;
    if (qrv::fuzz::putValue(reg, HKEY_USERS, qrv::common::kRootKeyPath, kNames[which], type, bytes,
                            static_cast<uint32_t>(length))) {
      // Names are case-blind: "SCHEME" is the same value as "Scheme".
      stored[which == 10 ? 9 : which] = std::vector<uint8_t>(bytes, bytes + length);
    }
  }
  ProgramOptions options(reg);
  options.load();

  const auto low = [&](size_t i, uint32_t def) { return stored[i] && taken(*stored[i]) ? *taken(*stored[i]) & 0xFF : def; };
  if (options.animateWnd != low(0, 0) || options.exclusiveMode != low(2, 0) || options.ipSupportMode != low(3, 0) ||
      options.devPriority != low(4, 0) || options.autoSwitch8023 != low(5, 1) || options.intCheck8023 != low(6, 0) ||
      options.suspendNic != low(7, 1)) {
    std::abort();
  }
  if (options.manualSwitch != (low(1, 1) != 0 ? 1u : 0u)) std::abort();
  const int32_t popup = options.disablePopup;
  if (popup < 0 || popup > 2) std::abort();
  if (!stored[8] || !taken(*stored[8])) {
    if (popup != 1) std::abort();
  } else {
    const auto want = static_cast<int32_t>(*taken(*stored[8]));
    if (popup != (want == 0 || want == 2 ? want : 1)) std::abort();
  }
  const int32_t scheme = options.scheme;
  if (scheme < 0 || scheme > 10) std::abort();
  if (!stored[9] || !taken(*stored[9])) {
    if (scheme != 0) std::abort();
  } else {
    const auto want = static_cast<int32_t>(*taken(*stored[9]));
    if (scheme != (want < 0 ? 10 : want > 10 ? 0 : want)) std::abort();
  }
  return 0;  // the transaction rolls back: the next input starts from an empty store
}
