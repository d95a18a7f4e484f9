// The radio part of the world: joining networks, building ad hoc networks, scans and
// the signal. See world.h.

#include "sim/world.h"

#include <algorithm>

namespace qrv::sim {

namespace {
// Gives the bit of an adapter's `bands` that covers a network type; the two number the bands in a
// different order, so type 1 is bit value 2 and type 2 is bit value 1. An unknown type gives 0,
// which matches no adapter: bands 2 (b only) & 4 (type 3) is 0 as well.
uint32_t bandBit(uint32_t networkType) {
  switch (networkType) {
    case 1: return 2;  // DS: 802.11b
    case 2: return 1;  // OFDM5: 802.11a
    case 3: return 4;  // OFDM24: 802.11g
    default: return 0;
  }
}

std::string ssidText(const std::optional<std::string>& s) { return s ? *s : std::string(); }
}  // namespace

bool World::fitsLocked(const SimAdapter& a, const SimNetwork& n) const {
  // The index comes from the address, so `a` must be an element of adapters_ itself; a copy would
  // give a meaningless index.
  const int self = static_cast<int>(&a - adapters_.data());
  // An adapter does not join the network it built itself; buildAdhocLocked puts it there directly.
  if (!n.setup.inRange || n.builtBy == self || (a.setup.bands & bandBit(n.setup.networkType)) == 0) return false;
  if (!a.wantSsid || *a.wantSsid != n.setup.ssid) return false;
  if (n.setup.adhoc != (a.infraMode == 0)) return false;
  // The broadcast address as wanted BSSID means the same as none: any cell with the right name
  // will do.
  const Mac any{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  if (a.wantBssid && *a.wantBssid != any && *a.wantBssid != n.setup.bssid) return false;
  if (a.authMode != n.setup.auth || a.encryptionStatus != n.setup.encryption) return false;
  // Keys are compared for WEP only. The mask keeps the index within 0 to 3, so txKey 5 would pick
  // keys[1].
  if (n.setup.encryption == 0 && a.keys[a.txKey & 3] != n.setup.wepKey) return false;
  return true;
}

void World::startAssociationLocked(int a) {
  SimAdapter& ad = adapters_[static_cast<size_t>(a)];
  // A new number makes any join still waiting stale. After two quick calls the tasks carry, say, 1
  // and 2; the first finds 2 in the adapter and gives up.
  const uint64_t generation = ++ad.assocGeneration;
  if (ad.network >= 0) disassociateLocked(a, "new network name");
  // Covers a built network that is still in range while the adapter is not on it; if leaving has
  // already dropped it, nothing is left to do.
  dropBuiltNetworkLocked(a);
  // The task runs after the caller has let the lock go, so it takes its own and finds the adapter
  // again by index.
  scheduler_.post(scenario_.timing.assocMs, [this, a, generation] {
    Lock lock(*this);
    finishAssociationLocked(a, generation);
  });
}

void World::finishAssociationLocked(int a, uint64_t generation) {
  SimAdapter& ad = adapters_[static_cast<size_t>(a)];
  // The adapter may have been removed, switched off, put to sleep or joined elsewhere during the
  // wait, so all of it is tested again here.
  if (generation != ad.assocGeneration || !ad.present || !ad.radioOn || ad.asleep || ad.network >= 0) return;
  if (tryJoinLocked(a)) return;
  // Joining comes first, so a second ad hoc adapter with the same settings enters the existing
  // cell instead of building another. Without a name nothing is built.
  if (ad.infraMode == 0 && ad.wantSsid && !ad.wantSsid->empty()) {
    buildAdhocLocked(a);
    return;
  }
  trace_.add("sim", ad.setup.id + " finds no network that fits \"" + ssidText(ad.wantSsid) + "\"");
}

bool World::tryJoinLocked(int a) {
  SimAdapter& ad = adapters_[static_cast<size_t>(a)];
  int best = -1;
  for (size_t n = 0; n < networks_.size(); ++n) {
    if (!fitsLocked(ad, networks_[n])) continue;
    // The strongest current signal wins and a tie stays with the lower index: -60, -50, -50 picks
    // the second.
    if (best < 0 || networks_[n].rssiNow > networks_[static_cast<size_t>(best)].rssiNow) best = static_cast<int>(n);
  }
  if (best < 0) return false;
  ad.network = best;
  trace_.add("sim", ad.setup.id + " joins \"" + networks_[static_cast<size_t>(best)].setup.ssid + "\"");
  indicateLocked(ad, true);
  onMediaChangedLocked(a);
  return true;
}

int World::buildAdhocLocked(int a) {
  SimAdapter& ad = adapters_[static_cast<size_t>(a)];
  // Each adapter keeps one slot and uses it again, so repeated building does not grow the list.
  // The insert may move the vector: references to networks do not outlive it, indexes do.
  auto slot = std::find_if(networks_.begin(), networks_.end(), [&](const SimNetwork& n) { return n.builtBy == a; });
  if (slot == networks_.end()) slot = networks_.insert(networks_.end(), SimNetwork{});
  SimNetwork& n = *slot;
  n.builtBy = a;
  // The fresh setup also puts inRange back to true, which dropBuiltNetworkLocked had cleared in a
  // reused slot.
  n.setup = NetworkSetup{};
  n.setup.ssid = *ad.wantSsid;
  n.setup.bssid = ad.setup.mac;
  n.setup.bssid[0] = 0x02;  // locally administered, as an IBSS's cell identity
  n.setup.adhoc = true;
  n.setup.channel = 11;
  n.setup.networkType = (ad.setup.bands & 4) != 0 ? 3 : 1;
  // The builder's own security settings and key become the network's, so that fitsLocked admits
  // other adapters set up alike.
  n.setup.auth = ad.authMode;
  n.setup.encryption = ad.encryptionStatus;
  n.setup.wepKey = ad.keys[ad.txKey & 3];
  n.setup.rssi = -45;
  n.rssiNow = -45;
  ad.network = static_cast<int>(slot - networks_.begin());
  trace_.add("sim", ad.setup.id + " builds ad hoc network \"" + n.setup.ssid + "\"");
  indicateLocked(ad, true);
  onMediaChangedLocked(a);
  return ad.network;
}

void World::dropBuiltNetworkLocked(int a) {
  for (size_t n = 0; n < networks_.size(); ++n) {
    if (networks_[n].builtBy != a || !networks_[n].setup.inRange) continue;
    // The entry is only marked as gone, never erased, because adapters refer to networks by index
    // and erasing would shift the later ones.
    networks_[n].setup.inRange = false;
    for (size_t o = 0; o < adapters_.size(); ++o) {
      // The builder is left to the caller. The others did not build this network, so
      // disassociateLocked does not come back here for them.
      if (static_cast<int>(o) != a && adapters_[o].network == static_cast<int>(n)) {
        disassociateLocked(static_cast<int>(o), "ad hoc network gone");
      }
    }
  }
}

void World::disassociateLocked(int a, const char* why) {
  SimAdapter& ad = adapters_[static_cast<size_t>(a)];
  if (ad.network < 0) return;
  const int was = ad.network;
  // Cleared before anything is dropped or indicated, so that code reached from here already sees
  // the adapter off the network; `was` keeps the index for the name in the trace.
  ad.network = -1;
  if (networks_[static_cast<size_t>(was)].builtBy == a) dropBuiltNetworkLocked(a);
  trace_.add("sim", ad.setup.id + " leaves \"" + networks_[static_cast<size_t>(was)].setup.ssid + "\" (" + why + ")");
  indicateLocked(ad, false);
  onMediaChangedLocked(a);
}

void World::requestScanLocked(int a) {
  // The old results stay readable until scanMs has passed.
  scheduler_.post(scenario_.timing.scanMs, [this, a] {
    Lock lock(*this);
    refreshScanLocked(a);
  });
}

void World::refreshScanLocked(int a) {
  SimAdapter& ad = adapters_[static_cast<size_t>(a)];
  // Cleared before the tests, so a wired, absent or switched-off adapter ends with an empty list
  // rather than an old one.
  ad.scan.clear();
  if (!ad.setup.wireless || !ad.present || !ad.radioOn) return;
  for (const SimNetwork& n : networks_) {
    if (!n.setup.inRange || (ad.setup.bands & bandBit(n.setup.networkType)) == 0) continue;
    ScanEntry e{n.setup.bssid, n.setup.ssid, n.setup.encryption == 1 ? 0u : 1u, n.rssiNow,
                n.setup.networkType, n.setup.beaconPeriod, n.setup.channel, n.setup.adhoc};
    ad.scan.push_back(e);
  }
}

void World::backgroundScans() {
  {
    Lock lock(*this);
    for (size_t a = 0; a < adapters_.size(); ++a) refreshScanLocked(static_cast<int>(a));
  }
  // Each run posts the next, so one first call keeps the scans going and a second would start a
  // parallel chain.
  scheduler_.post(scenario_.timing.backgroundScanMs, [this] { backgroundScans(); });
}

void World::setNetworkInRangeLocked(int n, bool inRange) {
  SimNetwork& net = networks_[static_cast<size_t>(n)];
  // A repeated event must not restart a join that is already waiting.
  if (net.setup.inRange == inRange) return;
  net.setup.inRange = inRange;
  trace_.add("sim", "network \"" + net.setup.ssid + "\" " + (inRange ? "appears" : "vanishes"));
  for (size_t a = 0; a < adapters_.size(); ++a) {
    SimAdapter& ad = adapters_[a];
    if (!inRange && ad.network == n) disassociateLocked(static_cast<int>(a), "out of range");
    // A driver keeps looking for the name it was given.
    if (inRange && ad.present && ad.network < 0 && ad.wantSsid == net.setup.ssid) {
      // Replaces a pending join and starts its wait anew. Only the name was compared so far;
      // radio, sleep, mode and keys are judged by finishAssociationLocked when the time is up.
      const uint64_t generation = ++ad.assocGeneration;
      const int index = static_cast<int>(a);
      scheduler_.post(scenario_.timing.assocMs, [this, index, generation] {
        Lock lock(*this);
        finishAssociationLocked(index, generation);
      });
    }
  }
}

void World::setSignalLocked(int n, int32_t rssi) {
  // Both the centre of the drift and the present level move, otherwise the next drift would clamp
  // the signal back to the old range.
  networks_[static_cast<size_t>(n)].setup.rssi = rssi;
  networks_[static_cast<size_t>(n)].rssiNow = rssi;
  trace_.add("sim", "network \"" + networks_[static_cast<size_t>(n)].setup.ssid + "\" signal " +
                        std::to_string(rssi) + " dBm");
}

void World::driftSignals() {
  {
    Lock lock(*this);
    for (SimNetwork& n : networks_) {
      // Besides skipping steady networks, this keeps the lower bound of the clamp from passing the
      // upper one.
      if (n.setup.drift <= 0) continue;
      // A remainder of 0 to 4 becomes a step of -2 to 2. With rssi -60 and drift 5, a signal at
      // -65 that steps by -2 is held at -65.
      const int32_t step = static_cast<int32_t>(random_() % 5) - 2;
      n.rssiNow = std::clamp(n.rssiNow + step, n.setup.rssi - n.setup.drift, n.setup.rssi + n.setup.drift);
    }
  }
  scheduler_.post(scenario_.timing.driftMs, [this] { driftSignals(); });
}

void World::setRadioLocked(int a, bool on) {
  SimAdapter& ad = adapters_[static_cast<size_t>(a)];
  if (ad.radioOn == on) return;
  trace_.add("sim", ad.setup.id + " radio " + (on ? "on" : "off"));
  if (!on) disassociateLocked(a, "radio off");
  ad.radioOn = on;
  // Must follow the change of radioOn, which the refresh reads: switching off empties the list,
  // switching on fills it at once.
  refreshScanLocked(a);
  if (on && ad.wantSsid) startAssociationLocked(a);
  if (!ad.setup.wireless) {
    indicateLocked(ad, ad.connected());
    onMediaChangedLocked(a);
  }
}

void World::joinAsClientLocked(int a, int n, const char* who) {
  SimAdapter& ad = adapters_[static_cast<size_t>(a)];
  const NetworkSetup& net = networks_[static_cast<size_t>(n)].setup;
  // Mode, authentication, encryption and key are copied from the network so that fitsLocked
  // accepts it when the wait ends. Any cell of that name and setup may then be chosen, as no BSSID
  // is asked for. If none is in range, an ad hoc client builds its own.
  ad.infraMode = net.adhoc ? 0 : 1;
  ad.authMode = net.auth;
  ad.encryptionStatus = net.encryption;
  ad.keys[0] = net.wepKey;
  ad.txKey = 0;
  ad.wantBssid.reset();
  ad.wantSsid = net.ssid;
  trace_.add("sim", std::string(who) + " puts " + ad.setup.id + " on \"" + net.ssid + "\"");
  startAssociationLocked(a);
}

int32_t World::rssiLocked(const SimAdapter& a) const {
  return a.network >= 0 ? networks_[static_cast<size_t>(a.network)].rssiNow : -100;
}

uint32_t World::linkSpeedLocked(const SimAdapter& a) const {
  if (!a.connected()) return 0;
  if (!a.setup.wireless) {
    for (const SimSegment& s : segments_) {
      // Speeds are in units of 100 bit/s, so 100 Mbit/s is 1000000, also the answer when no
      // segment has the cable's name. The parser's limit of 100000 Mbit/s gives 1000000000, which
      // still fits 32 bits.
      if (s.setup.name == a.cable) return s.setup.speedMbps * 10000;
    }
    return 1000000;
  }
  const SimNetwork& n = networks_[static_cast<size_t>(a.network)];
  const int32_t r = n.rssiNow;
  // The rate falls in steps with the signal: type 1 at -85 gives 55000 (5.5 Mbit/s), type 3 at -72
  // gives 360000 (36 Mbit/s).
  if (n.setup.networkType == 1) return r >= -80 ? 110000 : r >= -88 ? 55000 : 20000;
  return r >= -65 ? 540000 : r >= -70 ? 480000 : r >= -75 ? 360000 : r >= -80 ? 240000 : 110000;
}

}  // namespace qrv::sim
