// The TCP/IP part of the world: the address each adapter shows, DHCP leases, address
// conflicts, the address-change requests and the registry values of TCP/IP. See world.h.

#include "sim/registry_values.h"
#include "sim/world.h"

#include <algorithm>

namespace qrv::sim {

namespace {
std::string text(const Ip& ip) { return platform::ipv4ToText(ip); }
bool isZero(const Ip& ip) { return ip == Ip{}; }
}  // namespace

// What the adapter really shows, as opposed to what is configured: an empty setting while it is
// disconnected, while DHCP has no lease, or while its fixed address is in conflict.
IpSetting World::effectiveIpLocked(const SimAdapter& a) const {
  if (!a.connected()) return IpSetting{};
  if (a.dhcp) return a.lease ? *a.lease : IpSetting{};
  return addressInConflictLocked(a) ? IpSetting{} : a.fixed;
}

bool World::addressInConflictLocked(const SimAdapter& a) const {
  const Ip& ip = a.fixed.address;
  if (isZero(ip)) return false;
  const SimSegment* seg = const_cast<World*>(this)->attachedSegmentLocked(a);
  if (seg != nullptr) {
    if (ip == seg->setup.gateway || ip == seg->setup.dhcpServer) return true;
    if (std::find(seg->setup.hosts.begin(), seg->setup.hosts.end(), ip) != seg->setup.hosts.end()) return true;
  }
  // Another adapter of this notebook on the same segment that holds the address first.
  for (const SimAdapter& o : adapters_) {
    if (&o == &a) break;
    if (!o.connected() || const_cast<World*>(this)->attachedSegmentLocked(o) != seg) continue;
    const Ip held = o.dhcp ? (o.lease ? o.lease->address : Ip{}) : o.fixed.address;
    if (held == ip) return true;
  }
  return false;
}

// One text per adapter in list order, so two snapshots can be compared position by position.
std::vector<std::string> World::addressSnapshotLocked() const {
  std::vector<std::string> out;
  for (const SimAdapter& a : adapters_) {
    const IpSetting s = effectiveIpLocked(a);
    out.push_back(a.setup.id + " " + text(s.address) + "/" + text(s.mask) + " gw " + text(s.gateway));
  }
  return out;
}

// Call after anything that may alter an effective address; if the snapshot is the same, nothing
// happens. Otherwise each changed adapter is traced and all waiting requests are signalled. A
// request serves for one change only and must be registered again for the next.
void World::addressesMayHaveChangedLocked() {
  std::vector<std::string> now = addressSnapshotLocked();
  if (now == lastAddresses_) return;
  for (size_t i = 0; i < now.size(); ++i) {
    if (i >= lastAddresses_.size() || now[i] != lastAddresses_[i]) trace_.add("sim", "address " + now[i]);
  }
  lastAddresses_ = std::move(now);
  for (auto& e : addrRequests_) e->set();
  addrRequests_.clear();
}

// False when the event is not waiting, for instance because a change has already signalled it.
bool World::cancelAddrChangeRequestLocked(const std::shared_ptr<platform::Event>& e) {
  auto it = std::find(addrRequests_.begin(), addrRequests_.end(), e);
  if (it == addrRequests_.end()) return false;
  addrRequests_.erase(it);
  return true;
}

void World::onMediaChangedLocked(int a) {
  SimAdapter& ad = adapters_[static_cast<size_t>(a)];
  if (!ad.connected()) {
    ad.lease.reset();
    // Makes a grant still under way from before the disconnect ineffective.
    ++ad.leaseGeneration;
  } else if (ad.dhcp && !ad.lease) {
    requestLeaseLocked(a, scenario_.timing.dhcpMs);
  }
  addressesMayHaveChangedLocked();
}

// Each request takes a new generation number, and a grant counts only while its number is current.
// Of two overlapping requests, just the later one can give a lease.
void World::requestLeaseLocked(int a, uint64_t delayMs) {
  SimAdapter& ad = adapters_[static_cast<size_t>(a)];
  const uint64_t generation = ++ad.leaseGeneration;
  auto grant = [this, a, generation] {
    SimAdapter& d = adapters_[static_cast<size_t>(a)];
    SimSegment* seg = attachedSegmentLocked(d);
    // Checked when the grant is due, not when it was asked for, since the adapter may have been
    // unplugged or made static meanwhile. A silent server simply leaves it without a lease;
    // setDhcpServerLocked asks again once the server answers.
    if (generation != d.leaseGeneration || !d.dhcp || seg == nullptr || !seg->setup.dhcp || !seg->dhcpAnswers) return;
    // The segment remembers the address by adapter GUID, so a returning adapter gets its former
    // one. A new adapter takes the pool start plus the counter: start .100 with nextLease at 2
    // gives .102.
    auto [it, fresh] = seg->leases.try_emplace(d.setup.guid, seg->setup.dhcpPoolStart);
    if (fresh) it->second[3] = static_cast<uint8_t>(it->second[3] + seg->nextLease++);
    d.lease = IpSetting{it->second, seg->setup.mask, seg->setup.gateway};
    d.leaseServer = seg->setup.dhcpServer;
    trace_.add("sim", d.setup.id + " leases " + text(it->second) + " from " + seg->setup.name);
    writeTcpipRegistryLocked(d);
    addressesMayHaveChangedLocked();
  };
  // The caller already holds the lock here, while the posted version below has to take it itself.
  if (delayMs == 0) {
    grant();
    return;
  }
  scheduler_.post(delayMs, [this, grant] {
    Lock lock(*this);
    grant();
  });
}

// The adapter stays on DHCP but no new lease is requested here, so it shows no address until
// something else asks for one.
void World::releaseLeaseLocked(int a) {
  SimAdapter& ad = adapters_[static_cast<size_t>(a)];
  ad.lease.reset();
  ++ad.leaseGeneration;
  trace_.add("sim", ad.setup.id + " gives up its lease");
  writeTcpipRegistryLocked(ad);
  addressesMayHaveChangedLocked();
}

void World::setDhcpLocked(int a) {
  SimAdapter& ad = adapters_[static_cast<size_t>(a)];
  ad.dhcp = true;
  ad.fixed = IpSetting{};
  writeTcpipRegistryLocked(ad);
  // A lease still held is kept. A disconnected adapter asks later, through onMediaChangedLocked.
  if (ad.connected() && !ad.lease) requestLeaseLocked(a, scenario_.timing.dhcpMs);
  addressesMayHaveChangedLocked();
}

void World::setFixedAddressLocked(int a, const IpSetting& s) {
  SimAdapter& ad = adapters_[static_cast<size_t>(a)];
  // Both must be read before the fields are overwritten, as the put-back restores from them.
  const bool wasDhcp = ad.dhcp;
  const IpSetting before = ad.fixed;
  ad.dhcp = false;
  ad.lease.reset();
  ++ad.leaseGeneration;
  ad.fixed = s;
  writeTcpipRegistryLocked(ad);
  addressesMayHaveChangedLocked();
  // putBackArmed is set before putBack can run, because putBack may call this same method; that
  // inner call then stops here instead of arming another round.
  if (!ad.setup.putBackAddress || ad.putBackArmed) return;
  // The system puts the old address back once, a moment after the change.
  ad.putBackArmed = true;
  auto putBack = [this, a, wasDhcp, before] {
    trace_.add("sim", "the system puts the old address back on " + adapters_[static_cast<size_t>(a)].setup.id);
    if (wasDhcp) {
      setDhcpLocked(a);
    } else {
      setFixedAddressLocked(a, before);
    }
  };
  // 0 ms: at once, within the change, so whoever made it sees the old address already.
  if (scenario_.timing.putBackMs == 0) {
    putBack();
    return;
  }
  scheduler_.post(scenario_.timing.putBackMs, [this, putBack] {
    Lock lock(*this);
    putBack();
  });
}

void World::setFixedDnsLocked(int a, std::vector<Ip> dns) {
  SimAdapter& ad = adapters_[static_cast<size_t>(a)];
  ad.fixedDns = std::move(dns);
  std::string list;
  for (const Ip& ip : ad.fixedDns) list += (list.empty() ? "" : ",") + text(ip);
  const std::string key = tcpipInterfaceKeyPath(ad.setup.guid);
  deferLocked([this, key, list] { RegistryValues(registry_, trace_).setText(key, "NameServer", list); });
}

// Switching off leaves existing leases alone. Switching on asks for a lease for each DHCP adapter
// on the segment that has none.
void World::setDhcpServerLocked(std::string_view segment, bool on) {
  SimSegment* seg = segmentLocked(segment);
  if (seg == nullptr) return;
  seg->dhcpAnswers = on;
  trace_.add("sim", "DHCP server of " + seg->setup.name + (on ? " answers" : " is silent"));
  for (size_t a = 0; a < adapters_.size(); ++a) {
    if (on && attachedSegmentLocked(adapters_[a]) == seg && adapters_[a].dhcp && !adapters_[a].lease) {
      requestLeaseLocked(static_cast<int>(a), scenario_.timing.dhcpMs);
    }
  }
}

// All values are copied now, so the deferred write stores the state at this call even if the
// adapter changes before it runs.
void World::writeTcpipRegistryLocked(const SimAdapter& a) {
  const std::string iface = tcpipInterfaceKeyPath(a.setup.guid);
  const std::string own = adapterTcpipKeyPath(a.setup.guid);
  const bool dhcp = a.dhcp;
  const IpSetting fixed = dhcp ? IpSetting{} : a.fixed;
  const IpSetting lease = a.lease ? *a.lease : IpSetting{};
  const std::string server = text(a.lease ? a.leaseServer : Ip{});
  auto write = [this, iface, own, dhcp, fixed, lease, server] {
    RegistryValues r(registry_, trace_);
    // Both keys get the fixed settings, which are empty under DHCP; the lease values below go to
    // the interface key only.
    for (const std::string& key : {iface, own}) {
      r.setDword(key, "EnableDHCP", dhcp ? 1 : 0);
      r.setMultiText(key, "IPAddress", {text(fixed.address)});
      r.setMultiText(key, "SubnetMask", {text(fixed.mask)});
      r.setMultiText(key, "DefaultGateway", isZero(fixed.gateway) ? std::vector<std::string>{} : std::vector{text(fixed.gateway)});
    }
    r.setText(iface, "DhcpIPAddress", text(lease.address));
    r.setText(iface, "DhcpSubnetMask", text(lease.mask));
    r.setMultiText(iface, "DhcpDefaultGateway", {text(lease.gateway)});
    r.setText(iface, "DhcpServer", server);
  };
  deferLocked(write);
}

}  // namespace qrv::sim
