/*
 * Finds out whether an adapter comes first in the TCP/IP binding order, reading the order afresh
 * for each query and comparing it with the adapters now in the table.
 */
#include "netconfig/device_priority.h"

#include "netconfig/adapter_table.h"

#include <string>
#include <vector>

namespace qrv::netconfig {
namespace {
constexpr size_t kTokenBytes = 2048;
}  // namespace

DevicePriority::DevicePriority(platform::BindingOrder& bindings, const AdapterTable& table)
    : bindings_(bindings), table_(table) {}

int DevicePriority::query(const AdapterEntry& adapter) const {
  std::unique_ptr<platform::BindingConfig> config = bindings_.open();
  if (!config) return 0;
  std::vector<std::string> tokens;
  if (!config->pathTokens(kTcpipComponent, tokens)) return 0;
  const std::string mine = adapter.pnpInstanceId.get();
  for (const std::string& path : tokens) {
    // The token is read into a zeroed 2048-byte buffer: what lies past it is never seen.
    const std::string token = path.substr(0, kTokenBytes - 1);
    // Paths of unknown adapters are passed over. With A and B in the table and paths X, B, A, the
    // path of B decides: query gives 1 for B and 2 for A.
    for (size_t i = 0; i < table_.count(); ++i) {
      const std::string known = table_.at(i).pnpInstanceId.get();
      if (known.empty() || token.find(known) == std::string::npos) continue;
      return !mine.empty() && token.find(mine) != std::string::npos ? 1 : 2;
    }
  }
  return 0;
}

}  // namespace qrv::netconfig
