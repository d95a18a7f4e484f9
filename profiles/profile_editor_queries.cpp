// What the TCP/IP page of the editor reads of the stored profiles: the names it can
// import from, one profile's TCP/IP settings and printer, and whether a name is taken.

#include "profiles/profile_key.h"
#include "profiles/profile_store.h"

namespace qrv::profiles {

using namespace qrv::platform;

namespace {
// Printer names are read into a buffer of this many bytes (the record keeps 511).
constexpr uint32_t kPrinterBytes = 512;
}  // namespace

std::vector<ProfileStore::StoredProfile> ProfileStore::storedProfiles() const {
  std::vector<StoredProfile> out;
  const OpenKey root(ports_.registry, {}, KEY_READ);
  if (!root.isOpen()) return out;
  forEachProfileName(ports_.registry, root, [&](const std::string& name) {
    const OpenKey key(ports_.registry, name, KEY_READ);
    if (!key.isOpen() || !key.isCurrentLayout()) return true;
    if (const auto nic = key.dword(value::kWireless)) out.push_back({name, *nic != 0});
    return true;
  });
  return out;
}

bool ProfileStore::readTcpip(std::string_view name, TcpipSettings& out) const {
  const OpenKey key(ports_.registry, name, KEY_READ);
  if (!key.isOpen()) return false;
  out.dhcpIp = key.dword(value::kDhcpIp).value_or(1);
  out.dhcpDns = key.dword(value::kDhcpDns).value_or(1);
  out.ip = key.dword(value::kIp).value_or(0);
  out.subnet = key.dword(value::kSubnet).value_or(0);
  out.gateway = key.dword(value::kGateway).value_or(0);
  out.dns1 = key.dword(value::kDns1).value_or(0);
  out.dns2 = key.dword(value::kDns2).value_or(0);
  out.printer = key.text(value::kPrinter, kPrinterBytes).value_or("");
  return true;
}

bool ProfileStore::exists(std::string_view name) const {
  const OpenKey key(ports_.registry, name, KEY_READ);
  return key.isOpen();
}

}  // namespace qrv::profiles
