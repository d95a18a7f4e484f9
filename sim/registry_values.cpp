/*
 * Turns texts, numbers and lists into the byte layouts of the registry and stores them under
 * HKEY_LOCAL_MACHINE, and reads numbers and texts back. The setters only build the bytes; all of
 * them pass through write(), which opens, stores, closes and traces a failure. The readers report
 * failure by their result alone and leave the output as it was. No key handle is kept between
 * calls, so the calls may come in any order.
 */
#include "sim/registry_values.h"

namespace qrv::sim {

using namespace qrv::platform;

// The path is relative to HKEY_LOCAL_MACHINE, as in the three functions below. The GUID goes in
// unchanged, so it must bring its own braces.
std::string connectionKeyPath(std::string_view guid) {
  return "SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\" +
         std::string(guid) + "\\Connection";
}

std::string tcpipInterfaceKeyPath(std::string_view guid) {
  return "SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\" + std::string(guid);
}

std::string adapterTcpipKeyPath(std::string_view guid) {
  return "SYSTEM\\CurrentControlSet\\Services\\" + std::string(guid) + "\\Parameters\\Tcpip";
}

std::string wzcInterfaceKeyPath(std::string_view guid) {
  return "SOFTWARE\\Microsoft\\WZCSVC\\Parameters\\Interfaces\\" + std::string(guid);
}

void RegistryValues::write(const std::string& key, std::string_view name, uint32_t type,
                           const std::vector<uint8_t>& data) {
  HKEY h = 0;
  LSTATUS rc = registry_.createKey(HKEY_LOCAL_MACHINE, key, KEY_ALL_ACCESS, &h);
  // The handle is closed only if it was opened; `rc` then holds the result of whichever step
  // failed, for the trace.
  if (rc == ERROR_SUCCESS) {
    rc = registry_.setValue(h, name, type, data.data(), static_cast<uint32_t>(data.size()));
    registry_.closeKey(h);
  }
  if (rc != ERROR_SUCCESS) trace_.add("sim", "registry write failed (" + std::to_string(rc) + "): " + key);
}

void RegistryValues::setText(const std::string& key, std::string_view name, std::string_view value) {
  std::vector<uint8_t> data(value.begin(), value.end());
  // The NUL counts in the stored size: "ab" takes 3 bytes.
  data.push_back(0);
  write(key, name, REG_SZ, data);
}

void RegistryValues::setDword(const std::string& key, std::string_view name, uint32_t value) {
  std::vector<uint8_t> data(4);
  // Lowest byte first, whatever the host's order: 0x12345678 is stored as 78 56 34 12.
  for (int i = 0; i < 4; ++i) data[static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
  write(key, name, REG_DWORD, data);
}

void RegistryValues::setMultiText(const std::string& key, std::string_view name,
                                  const std::vector<std::string>& values) {
  std::vector<uint8_t> data;
  for (const std::string& v : values) {
    data.insert(data.end(), v.begin(), v.end());
    data.push_back(0);
  }
  // Ends the list: "a" and "b" take 5 bytes, and an empty list is a single NUL.
  data.push_back(0);
  write(key, name, REG_MULTI_SZ, data);
}

void RegistryValues::ensureKey(const std::string& key) {
  HKEY h = 0;
  if (registry_.createKey(HKEY_LOCAL_MACHINE, key, KEY_ALL_ACCESS, &h) == ERROR_SUCCESS) {
    registry_.closeKey(h);
  }
}

bool RegistryValues::readDword(const std::string& key, std::string_view name, uint32_t& out) {
  HKEY h = 0;
  if (registry_.openKey(HKEY_LOCAL_MACHINE, key, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS) return false;
  uint8_t data[4] = {};
  uint32_t size = 4;
  uint32_t type = 0;
  const LSTATUS rc = registry_.queryValue(h, name, &type, data, &size);
  registry_.closeKey(h);
  // `size` went in as the room available and comes back as the value's length, so a shorter value
  // is refused here.
  if (rc != ERROR_SUCCESS || size != 4) return false;
  // The top byte is widened before its shift, since shifting it as an int could reach the sign
  // bit.
  out = static_cast<uint32_t>(data[0] | data[1] << 8 | data[2] << 16) | static_cast<uint32_t>(data[3]) << 24;
  return true;
}

bool RegistryValues::readText(const std::string& key, std::string_view name, std::string& out, uint32_t maxBytes) {
  HKEY h = 0;
  if (registry_.openKey(HKEY_LOCAL_MACHINE, key, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS) return false;
  std::vector<uint8_t> data(maxBytes);
  uint32_t size = maxBytes;
  const LSTATUS rc = registry_.queryValue(h, name, nullptr, data.data(), &size);
  registry_.closeKey(h);
  if (rc != ERROR_SUCCESS) return false;
  // `size` now holds the bytes really read; the NULs at their end are then stripped, however many
  // there are.
  out.assign(reinterpret_cast<const char*>(data.data()), size);
  while (!out.empty() && out.back() == '\0') out.pop_back();
  return true;
}

}  // namespace qrv::sim
