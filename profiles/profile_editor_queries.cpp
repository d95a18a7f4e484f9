// What the TCP/IP page of the editor reads of the stored profiles: the names it can
// import from, one profile's TCP/IP settings and printer, and whether a name is taken.

#include "profiles/profile_key.h"
#include "profiles/profile_store.h"

namespace qrv::profiles {

using namespace qrv::platform;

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
  readTcpipValues(key, out);
  return true;
}

bool ProfileStore::exists(std::string_view name) const {
  const OpenKey key(ports_.registry, name, KEY_READ);
  return key.isOpen();
}

}  // namespace qrv::profiles
