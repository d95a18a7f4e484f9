/*
 * Derives registry paths from a driver device name and reads from them whether an adapter's DNS
 * servers are automatic.
 */
#include "netconfig/tcpip_config.h"

#include "netconfig/adapter_entry.h"

#include <cstdint>

namespace qrv::netconfig {

std::string tcpipInterfaceKey(std::string_view guid) {
  return std::string("SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\") + std::string(guid);
}

std::string adapterGuid(std::string_view deviceName) {
  // Skips the 8 characters of "\DEVICE\"; a name of exactly 8 gives an empty text.
  return deviceName.size() > 8 ? std::string(deviceName.substr(8)) : std::string();
}

bool TcpipConfig::dnsIsAutomatic(const AdapterEntry& adapter) const {
  using namespace platform;
  const std::string guid = adapterGuid(adapter.deviceName.get());
  if (guid.empty()) return false;
  HKEY key = 0;
  if (ports_.registry.openKey(HKEY_LOCAL_MACHINE, tcpipInterfaceKey(guid), KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
    return false;
  }
  // Zeroed and one byte larger than the query may fill, so an empty value leaves buffer[0] at 0.
  uint8_t buffer[65] = {};
  uint32_t size = 64;
  const LSTATUS rc = ports_.registry.queryValue(key, "NameServer", nullptr, buffer, &size);
  ports_.registry.closeKey(key);
  if (rc == ERROR_FILE_NOT_FOUND) return true;
  if (rc != ERROR_SUCCESS) return false;
  return buffer[0] == 0;
}

}  // namespace qrv::netconfig
