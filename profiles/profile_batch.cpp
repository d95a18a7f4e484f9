// Whole profiles for moving them between machines: the reader of a profile with every
// value the save writes, and the names of every stored key (the writer of many
// profiles, saveAll, sits beside save).

#include "profiles/profile_key.h"
#include "profiles/profile_store.h"

namespace qrv::profiles {

using namespace qrv::platform;

ProfileStore::WholeRead ProfileStore::readWhole(std::string_view name, bool withKey, ProfileRecord& out) const {
  const OpenKey key(ports_.registry, name, KEY_READ);
  if (!key.isOpen()) return WholeRead::notOpened;
  if (!key.isCurrentLayout()) return WholeRead::previousLayout;
  const std::optional<uint32_t> nic = key.dword(value::kWireless);
  ListValues v;
  // What the list needs of a profile is what makes it whole.
  if (!nic || readForList(name, *nic, v) != ListRead::listed) return WholeRead::damaged;
  out = ProfileRecord{};
  out.name = std::string(name);
  out.order = static_cast<int32_t>(v.order);
  out.autoSwitch = v.autoSwitch;
  netconfig::AdapterEntry& w = out.wireless;
  w.wireless = *nic;
  if (*nic == 1) {
    w.ssid = v.ssid;
    w.constructAdhoc = v.constructAdhoc;
    w.adHoc = v.ibss;
    w.networkType = v.band;
    readKeySettings(key, w, withKey);
  }
  readTcpipValues(key, out.tcpip);
  return WholeRead::read;
}

std::vector<std::string> ProfileStore::subkeyNames() const {
  std::vector<std::string> out;
  const OpenKey root(ports_.registry, {}, KEY_READ);
  forEachProfileName(ports_.registry, root, [&](const std::string& name) {
    out.push_back(name);
    return true;
  });
  return out;
}

}  // namespace qrv::profiles
