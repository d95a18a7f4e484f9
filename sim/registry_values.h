#pragma once
// Writing the values the system keeps under HKEY_LOCAL_MACHINE, as the system writes
// them: each call opens (creating) the key, writes and closes it. Failures are traced,
// never fatal: the program then reads what it would read on a damaged system.

#include "platform/registry.h"
#include "platform/trace.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qrv::sim {

/// Paths of the keys the program reads.
std::string connectionKeyPath(std::string_view guid);   // ...\Network\{4D36E972-...}\{GUID}\Connection
std::string tcpipInterfaceKeyPath(std::string_view guid);  // ...\Tcpip\Parameters\Interfaces\{GUID}
std::string adapterTcpipKeyPath(std::string_view guid);    // ...\Services\{GUID}\Parameters\Tcpip
std::string wzcInterfaceKeyPath(std::string_view guid);    // SOFTWARE\Microsoft\WZCSVC\Parameters\Interfaces\{GUID}
inline constexpr const char* kRunKeyPath = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

class RegistryValues {
 public:
  RegistryValues(platform::Registry& registry, platform::Trace& trace) : registry_(registry), trace_(trace) {}

  /// A REG_SZ with its terminating NUL.
  void setText(const std::string& key, std::string_view name, std::string_view value);
  void setDword(const std::string& key, std::string_view name, uint32_t value);
  /// A REG_MULTI_SZ of `values` (each NUL-terminated, then one more NUL).
  void setMultiText(const std::string& key, std::string_view name, const std::vector<std::string>& values);
  /// Creates the key if it is missing.
  void ensureKey(const std::string& key);
  /// A DWORD value, if it exists and holds 4 bytes.
  bool readDword(const std::string& key, std::string_view name, uint32_t& out);
  /// A text value up to `maxBytes`, without trailing NULs; false when missing.
  bool readText(const std::string& key, std::string_view name, std::string& out, uint32_t maxBytes = 1024);

 private:
  void write(const std::string& key, std::string_view name, uint32_t type, const std::vector<uint8_t>& data);

  platform::Registry& registry_;
  platform::Trace& trace_;
};

}  // namespace qrv::sim
