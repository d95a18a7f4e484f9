/*
 * Answers IP helper calls from the world's adapters, building each reply afresh under the world
 * lock. The two list calls show present adapters only, and the others find theirs by interface
 * index. Renewing an address gives up the lock while it waits and therefore checks everything
 * again afterwards.
 */
#include "sim/sim_ip_helper.h"

#include "sim/registry_values.h"

#include <algorithm>

namespace qrv::sim {

using namespace qrv::platform;

namespace {
std::vector<std::string> splitServers(const std::string& list) {
  std::vector<std::string> out;
  std::string current;
  for (char c : list + ",") {
    if (c == ',' || c == ' ') {
      if (!current.empty()) out.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  return out;
}
}  // namespace

// The caller must hold the world lock.
IpAdapterInfo SimIpHelper::infoLocked(const SimAdapter& a) {
  IpAdapterInfo info;
  info.adapterName = a.setup.guid;
  info.description = a.setup.description;
  info.index = a.ifIndex;
  info.physicalAddress = a.setup.mac;
  info.dhcpEnabled = a.dhcp;
  const IpSetting s = world_.effectiveIpLocked(a);
  info.addresses = {IpAddressText{ipv4ToText(s.address), ipv4ToText(s.mask)}};
  info.gateways = {IpAddressText{ipv4ToText(s.gateway), "255.255.255.255"}};
  // Without a gateway the list still has its one entry, only with a zero mask.
  if (s.gateway == Ip{}) info.gateways[0].mask = "0.0.0.0";
  if (a.dhcp && a.lease) info.dhcpServer = ipv4ToText(a.leaseServer);
  return info;
}

uint32_t SimIpHelper::getAdaptersInfo(std::vector<IpAdapterInfo>& out) {
  out.clear();
  World::Lock lock(world_);
  for (const SimAdapter& a : world_.adaptersLocked()) {
    if (a.present) out.push_back(infoLocked(a));
  }
  // Callers get the adapters by rising interface index, whatever their order in the world.
  std::sort(out.begin(), out.end(), [](const IpAdapterInfo& x, const IpAdapterInfo& y) { return x.index < y.index; });
  return out.empty() ? ERROR_NO_DATA : ERROR_SUCCESS;
}

uint32_t SimIpHelper::getPerAdapterInfo(uint32_t index, IpPerAdapterInfo& out) {
  out.dnsServers.clear();
  std::string guid;
  std::vector<Ip> fromLease;
  {
    World::Lock lock(world_);
    const int a = world_.adapterByIfIndexLocked(index);
    if (a < 0) return ERROR_INVALID_PARAMETER;
    const SimAdapter& ad = world_.adaptersLocked()[static_cast<size_t>(a)];
    // The guid and the lease's servers are copied out, so the registry is read after the world
    // lock is released.
    guid = ad.setup.guid;
    const SimSegment* seg = world_.attachedSegmentLocked(ad);
    if (ad.dhcp && ad.lease && seg != nullptr) fromLease = seg->setup.dns;
  }
  std::string fixed;
  RegistryValues(world_.registry(), world_.trace()).readText(tcpipInterfaceKeyPath(guid), "NameServer", fixed);
  out.dnsServers = splitServers(fixed);
  // Fixed servers win completely; those of the lease are used only when there is no fixed one, and
  // the two are never mixed.
  if (out.dnsServers.empty()) {
    for (const Ip& ip : fromLease) out.dnsServers.push_back(ipv4ToText(ip));
  }
  return ERROR_SUCCESS;
}

uint32_t SimIpHelper::getIfTable(std::vector<IfRow>& out) {
  out.clear();
  World::Lock lock(world_);
  for (const SimAdapter& a : world_.adaptersLocked()) {
    if (!a.present) continue;
    // A present adapter without a connection is still listed, with 0 in place of 1.
    out.push_back(IfRow{"\\DEVICE\\TCPIP_" + a.setup.guid, a.ifIndex, 6, a.connected() ? 1u : 0u, a.setup.mac});
  }
  return ERROR_SUCCESS;
}

uint32_t SimIpHelper::ipReleaseAddress(uint32_t index) {
  World::Lock lock(world_);
  const int a = world_.adapterByIfIndexLocked(index);
  // Only a missing or non-DHCP adapter is refused; one that has no lease still gets success.
  if (a < 0 || !world_.adaptersLocked()[static_cast<size_t>(a)].dhcp) return ERROR_INVALID_PARAMETER;
  world_.releaseLeaseLocked(a);
  return ERROR_SUCCESS;
}

uint32_t SimIpHelper::ipRenewAddress(uint32_t index) {
  uint32_t waitMs = 0;
  bool answered = false;
  {
    World::Lock lock(world_);
    const int a = world_.adapterByIfIndexLocked(index);
    if (a < 0 || !world_.adaptersLocked()[static_cast<size_t>(a)].dhcp) return ERROR_INVALID_PARAMETER;
    const SimSegment* seg = world_.attachedSegmentLocked(world_.adaptersLocked()[static_cast<size_t>(a)]);
    // Decided before the wait, because it sets the length: dhcpMs if a server will answer, else
    // the full renewTimeoutMs.
    answered = seg != nullptr && seg->setup.dhcp && seg->dhcpAnswers;
    waitMs = answered ? world_.scenario().timing.dhcpMs : world_.scenario().timing.renewTimeoutMs;
  }
  // Sleeping without the world lock lets scheduled actions change the world meanwhile.
  world_.scheduler().clock().sleep(waitMs);
  World::Lock lock(world_);
  const int a = world_.adapterByIfIndexLocked(index);
  // A server that begins to answer during the wait does not help: the renewal was already counted
  // as unanswered and times out.
  if (!answered || a < 0) return ERROR_SEM_TIMEOUT;
  SimAdapter& ad = world_.adaptersLocked()[static_cast<size_t>(a)];
  const SimSegment* seg = world_.attachedSegmentLocked(ad);
  // The adapter may have changed its segment or left DHCP during the sleep, so the earlier
  // findings cannot be reused.
  if (!ad.dhcp || seg == nullptr || !seg->setup.dhcp || !seg->dhcpAnswers) return ERROR_SEM_TIMEOUT;
  world_.requestLeaseLocked(a, 0);
  // The lease is read straight after the request, under the same lock, so it must be in place by
  // then to count.
  return ad.lease ? ERROR_SUCCESS : ERROR_SEM_TIMEOUT;
}

uint32_t SimIpHelper::notifyAddrChange(const std::shared_ptr<Event>& event) {
  if (!event) return ERROR_INVALID_PARAMETER;
  World::Lock lock(world_);
  world_.addAddrChangeRequestLocked(event);
  // Pending is the normal answer here: the request is registered, and the event stays with the
  // world until cancelled or used.
  return ERROR_IO_PENDING;
}

bool SimIpHelper::cancelAddrChangeNotify(const std::shared_ptr<Event>& event) {
  World::Lock lock(world_);
  return world_.cancelAddrChangeRequestLocked(event);
}

}  // namespace qrv::sim
