/*
 * Sets up the simulated notebook from its scenario and keeps the state that the other parts of the
 * simulation work on: adapters, networks, segments, the driver's events and its indication queue.
 * Changes are made under World::Lock, and slow work such as registry writes is queued meanwhile
 * and run when the lock is released. The constructor leaves its own queued writes for
 * writeSetUpValues(), which has to run before start(). Adapters are referred to by index, and
 * removal only marks them, so an index stays valid.
 */
#include "sim/world.h"

#include "sim/wire.h"

#include <algorithm>

namespace qrv::sim {

namespace {
constexpr size_t kMaxIndications = 100;

// ASCII folding keeps the length, so texts of different size can be told apart without folding.
bool equalsCaseBlind(std::string_view a, std::string_view b) {
  return a.size() == b.size() && wire::upper(a) == wire::upper(b);
}
}  // namespace

// The link state is worked out on each call and not stored, so code that reports a change must
// take the old value before it touches these fields.
bool SimAdapter::connected() const {
  if (!present || !radioOn || asleep) return false;
  return setup.wireless ? network >= 0 : !cable.empty();
}

World::Lock::Lock(World& w) : w_(w), lk_(w.mutex_) {}

World::Lock::~Lock() {
  // With nothing queued, the mutex is released by the destruction of lk_ right after this body.
  if (w_.deferred_.empty()) return;
  std::vector<std::function<void()>> work;
  work.swap(w_.deferred_);
  // The writes leave in the order the changes were made: the next holder of the world
  // lock queues behind these before its own writes run.
  std::lock_guard writes(w_.writeMutex_);
  lk_.unlock();
  // A job must not take a World::Lock: another thread may hold the world mutex while it waits for
  // writeMutex_, which is held here, and neither could go on.
  for (auto& job : work) job();
}

World::World(const Scenario& scenario, Scheduler& scheduler, platform::Registry& registry,
             platform::Trace& trace)
    : scenario_(scenario), scheduler_(scheduler), registry_(registry), trace_(trace),
      random_(scenario.seed), driverRunning_(scenario.driver.installed && scenario.driver.started) {
  trace_.add("sim", "notebook of " + scenario.source + ", seed " + std::to_string(scenario.seed));
  // Segments and networks are filled before the adapters, since building a connected adapter may
  // already request a lease.
  for (const SegmentSetup& s : scenario.segments) segments_.push_back(SimSegment{s, s.dhcp, {}, 0});
  for (const NetworkSetup& n : scenario.networks) networks_.push_back(SimNetwork{n, n.rssi, -1});
  uint32_t ordinal = 0;
  for (const AdapterSetup& a : scenario.adapters) buildAdapter(a, ordinal++);
  for (size_t i = 0; i < adapters_.size(); ++i) {
    if (adapters_[i].present) refreshScanLocked(static_cast<int>(i));
  }
  lastAddresses_ = addressSnapshotLocked();
  // The registry values of the set-up stay queued for writeSetUpValues().
}

void World::writeSetUpValues() {
  // Nobody else runs yet: no lock needed, and the caller's transaction may stay open.
  std::vector<std::function<void()>> work;
  // Left in the queue, these jobs would run at the release of the first Lock instead, outside the
  // caller's transaction.
  work.swap(deferred_);
  for (auto& job : work) job();
}

void World::buildAdapter(const AdapterSetup& setup, uint32_t ordinal) {
  SimAdapter a;
  a.setup = setup;
  a.present = setup.present;
  a.deviceName = u"\\DEVICE\\" + wire::utf16(setup.guid);
  // Without an index in the scenario, adapters are numbered from 2 by their position: the third
  // one, ordinal 2, gets 4.
  a.ifIndex = setup.ifIndex != 0 ? setup.ifIndex : 2 + ordinal;
  // An unset MAC is filled in with the ordinal in its last byte, so that adapters differ: ordinal
  // 2 ends in 0x12.
  if (a.setup.mac == Mac{}) a.setup.mac = Mac{0x00, 0x0C, 0xF1, 0x5A, 0x00, static_cast<uint8_t>(0x10 + ordinal)};
  a.radioOn = setup.radioOn;
  a.cable = setup.wireless ? "" : setup.cable;
  a.dhcp = setup.dhcp;
  a.fixed = IpSetting{setup.ip, setup.mask, setup.gateway};
  a.fixedDns = setup.dns;
  a.notReady = setup.notReady;
  adapters_.push_back(std::move(a));
  // The local `a` has been moved from, so the steps below reach the adapter through back() or this
  // index.
  const int index = static_cast<int>(adapters_.size()) - 1;
  // A notebook that boots on its cable already holds its lease.
  if (adapters_.back().dhcp && adapters_.back().connected()) requestLeaseLocked(index, 0);
  writeTcpipRegistryLocked(adapters_.back());
  setFixedDnsLocked(index, adapters_.back().fixedDns);
}

void World::start() {
  Lock lock(*this);
  schedulePeriodic();
}

void World::schedulePeriodic() {
  scheduler_.post(scenario_.timing.driftMs, [this] { driftSignals(); });
  scheduler_.post(scenario_.timing.backgroundScanMs, [this] { backgroundScans(); });
  for (size_t s = 0; s < segments_.size(); ++s) {
    // A segment with trafficMs 0 gets no background traffic timer.
    if (segments_[s].setup.trafficMs > 0) {
      scheduler_.post(segments_[s].setup.trafficMs, [this, s] { backgroundTraffic(s); });
    }
  }
}

int World::adapterByIdLocked(std::string_view id) const {
  // Absent adapters are found too, unlike in the lookups below, so an adapter can be looked up
  // before it is added.
  for (size_t i = 0; i < adapters_.size(); ++i) {
    if (adapters_[i].setup.id == id) return static_cast<int>(i);
  }
  return -1;
}

int World::adapterByDeviceNameLocked(std::u16string_view name) const {
  const std::u16string wanted = wire::upper(name);
  for (size_t i = 0; i < adapters_.size(); ++i) {
    // A removed adapter still matches, which lets a request to it be told apart from one to an
    // unknown name. One that was never present does not match.
    if ((adapters_[i].present || adapters_[i].removed) && wire::upper(adapters_[i].deviceName) == wanted) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

int World::adapterByConnectionLocked(std::string_view name) const {
  for (size_t i = 0; i < adapters_.size(); ++i) {
    if (adapters_[i].present && equalsCaseBlind(adapters_[i].setup.connectionName, name)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

int World::adapterByIfIndexLocked(uint32_t index) const {
  for (size_t i = 0; i < adapters_.size(); ++i) {
    if (adapters_[i].present && adapters_[i].ifIndex == index) return static_cast<int>(i);
  }
  return -1;
}

int World::networkBySsidLocked(std::string_view ssid) const {
  for (size_t i = 0; i < networks_.size(); ++i) {
    // Ad hoc networks built by adapters are skipped, so a scenario network is found even if an
    // adapter built one of the same name.
    if (networks_[i].builtBy < 0 && networks_[i].setup.ssid == ssid) return static_cast<int>(i);
  }
  return -1;
}

SimSegment* World::segmentLocked(std::string_view name) {
  for (SimSegment& s : segments_) {
    if (s.setup.name == name) return &s;
  }
  return nullptr;
}

SimSegment* World::attachedSegmentLocked(const SimAdapter& a) {
  if (!a.connected()) return nullptr;
  if (!a.setup.wireless) return segmentLocked(a.cable);
  // The index needs no check, because a wireless adapter is connected only with network at 0 or
  // above.
  return segmentLocked(networks_[static_cast<size_t>(a.network)].setup.segment);
}

void World::registerEventsLocked(std::shared_ptr<platform::Event> binding, std::shared_ptr<platform::Event> media) {
  bindingEvent_ = std::move(binding);
  mediaEvent_ = std::move(media);
}

void World::dropEventsLocked() {
  bindingEvent_.reset();
  mediaEvent_.reset();
}

std::vector<Indication> World::fetchIndicationsLocked(size_t max) {
  std::vector<Indication> out;
  // Oldest first; what exceeds max stays queued for the next fetch.
  while (!indications_.empty() && out.size() < max) {
    out.push_back(std::move(indications_.front()));
    indications_.pop_front();
  }
  return out;
}

void World::indicateLocked(const SimAdapter& a, bool connected) {
  // When nobody fetches, the queue stays bounded by losing its oldest record: the 101st pushes out
  // the first.
  if (indications_.size() >= kMaxIndications) indications_.pop_front();
  indications_.push_back(Indication{static_cast<uint16_t>(connected ? 1 : 0), a.deviceName});
  trace_.add("sim", "media " + std::string(connected ? "connect" : "disconnect") + " on " + a.setup.id);
  // Without a registered event the record is still queued and can be fetched later.
  if (mediaEvent_) mediaEvent_->set();
}

void World::bindingChangedLocked() {
  if (bindingEvent_) bindingEvent_->set();
}

void World::suspendLocked() {
  trace_.add("sim", "notebook suspends");
  for (size_t i = 0; i < adapters_.size(); ++i) {
    SimAdapter& ad = adapters_[i];
    // Taken before the fields change, since connected() is false once asleep is set, and only a
    // link that was up may report a disconnect.
    const bool was = ad.connected();
    // A join still pending from before the suspend carries the old generation and is thereby void.
    // wantSsid is kept, and resumeLocked() uses it to join again.
    ++ad.assocGeneration;
    if (ad.network >= 0) dropBuiltNetworkLocked(static_cast<int>(i));
    ad.network = -1;
    ad.asleep = true;
    if (was) indicateLocked(ad, false);
    onMediaChangedLocked(static_cast<int>(i));
  }
}

void World::resumeLocked() {
  trace_.add("sim", "notebook resumes");
  for (size_t i = 0; i < adapters_.size(); ++i) {
    SimAdapter& ad = adapters_[i];
    // Adapters that were not suspended are passed over, so a second resume reports no link twice.
    if (!ad.asleep) continue;
    ad.asleep = false;
    // This holds for a plugged cable. A radio lost its network on suspend, so it is not connected
    // yet and has to associate again below.
    if (ad.connected()) indicateLocked(ad, true);
    onMediaChangedLocked(static_cast<int>(i));
    if (ad.setup.wireless && ad.present && ad.wantSsid) startAssociationLocked(static_cast<int>(i));
  }
}

void World::addAdapterLocked(int a) {
  SimAdapter& ad = adapters_[static_cast<size_t>(a)];
  if (ad.present) return;
  ad.present = true;
  ad.removed = false;
  // The cable returns to where the scenario had it, whatever was plugged in before the removal.
  ad.cable = ad.setup.wireless ? "" : ad.setup.cable;
  trace_.add("sim", "adapter added: " + ad.setup.id);
  refreshScanLocked(a);
  bindingChangedLocked();
  if (ad.connected()) indicateLocked(ad, true);
  onMediaChangedLocked(a);
}

void World::removeAdapterLocked(int a) {
  SimAdapter& ad = adapters_[static_cast<size_t>(a)];
  if (!ad.present) return;
  ad.present = false;
  ad.removed = true;
  ad.network = -1;
  ++ad.assocGeneration;
  dropBuiltNetworkLocked(a);
  ad.lease.reset();
  ad.framesOn = false;
  ad.rx.clear();
  // Each waiting read is completed with an error before the queue is cleared; otherwise its caller
  // would wait for a frame that cannot come.
  for (PendingRead& r : ad.reads) r.io->complete(platform::ERROR_DEVICE_NOT_CONNECTED, 0);
  ad.reads.clear();
  trace_.add("sim", "adapter removed: " + ad.setup.id);
  bindingChangedLocked();
  // Comes after the lease is dropped, so that the comparison of addresses sees the adapter without
  // it.
  addressesMayHaveChangedLocked();
}

}  // namespace qrv::sim
