#pragma once
// The simulated notebook's world: its adapters with their radios, cables, TCP/IP
// settings and frame queues; the networks in the air and the segments behind them; the
// driver's event registration and indication queue. One lock guards it all and is held
// only for the few steps of one change, never across a wait. Timed behaviour runs on
// the Scheduler's thread.
//
// The behaviour is spread over files by topic: world.cpp (set-up, lookups, lock),
// radio.cpp (association, scans, signal), ip_stack.cpp (addresses, leases, conflicts,
// the registry values of TCP/IP), frames.cpp (raw frames, ARP, background traffic).

#include "platform/device_file.h"
#include "platform/ip_helper.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "platform/trace.h"
#include "sim/scenario.h"
#include "sim/scheduler.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace qrv::sim {

/// A DHCP lease or a fixed setting in effect.
struct IpSetting {
  Ip address{};
  Ip mask{};
  Ip gateway{};
};

/// One entry of an adapter's scan list, as it was when scanned.
struct ScanEntry {
  Mac bssid{};
  std::string ssid;
  uint32_t privacy = 0;
  int32_t rssi = 0;
  uint32_t networkType = 0;
  uint32_t beaconPeriod = 100;
  uint32_t channel = 0;
  bool adhoc = false;
};

/// A network in the air: from the scenario, or an ad hoc network an adapter built.
struct SimNetwork {
  NetworkSetup setup;
  int32_t rssiNow = 0;
  int builtBy = -1;  ///< index of the adapter that built it, -1 for the scenario's
};

struct SimSegment {
  SegmentSetup setup;
  bool dhcpAnswers = true;
  std::map<std::string, Ip> leases;  ///< by adapter GUID, so a renewal gets the same one
  uint32_t nextLease = 0;
};

/// A frame read started by a handle, waiting for a frame.
struct PendingRead {
  uint64_t owner = 0;
  std::shared_ptr<platform::OverlappedIo> io;
};

struct SimAdapter {
  AdapterSetup setup;
  bool present = false;
  bool removed = false;  ///< was bound and is gone: requests answer 1167
  bool asleep = false;   ///< the notebook is suspended: no link
  uint32_t ifIndex = 0;
  std::u16string deviceName;  ///< "\DEVICE\{GUID}"

  // Radio.
  bool radioOn = true;
  uint32_t infraMode = 1;
  uint32_t authMode = 0;
  uint32_t encryptionStatus = 1;
  std::vector<uint8_t> keys[4];
  uint32_t txKey = 0;
  std::optional<Mac> wantBssid;
  std::optional<std::string> wantSsid;  ///< the name last set, bytes as given
  int network = -1;                     ///< associated network, -1 none
  uint64_t assocGeneration = 0;         ///< bumps on every change that voids a pending join
  std::vector<ScanEntry> scan;

  // Wire.
  std::string cable;  ///< segment plugged in, empty when unplugged

  // TCP/IP.
  bool dhcp = true;
  IpSetting fixed;
  std::vector<Ip> fixedDns;
  std::optional<IpSetting> lease;
  Ip leaseServer{};
  uint64_t leaseGeneration = 0;
  bool putBackArmed = false;

  // Faults and counters.
  uint32_t notReady = 0;
  std::map<uint32_t, uint32_t> setCounts;

  // Frames.
  bool framesOn = false;
  std::deque<std::vector<uint8_t>> rx;
  std::deque<PendingRead> reads;

  bool connected() const;
};

/// One driver indication record.
struct Indication {
  uint16_t state = 0;
  std::u16string deviceName;
};

class World {
 public:
  World(const Scenario& scenario, Scheduler& scheduler, platform::Registry& registry,
        platform::Trace& trace);

  /// Writes the registry values of the set-up (each adapter's TCP/IP values). Call once
  /// before start(), while nobody else uses the world; the caller may hold a registry
  /// transaction around it, so that the machine's values land in one commit.
  void writeSetUpValues();
  /// Starts the periodic behaviour (signal drift, background traffic, scans).
  void start();

  // ---- Locking. Every public member below that has "Locked" in its name needs the lock.

  /// Holds the world's lock; on release runs the work deferred meanwhile (registry
  /// writes) outside it, in the order the locks were released. Don't hold a registry
  /// transaction open while taking it.
  class Lock {
   public:
    explicit Lock(World& w);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    World& w_;
    std::unique_lock<std::mutex> lk_;
  };

  /// Queues `work` to run when the current Lock is released (lock held).
  void deferLocked(std::function<void()> work) { deferred_.push_back(std::move(work)); }

  // ---- Lookups (lock held).
  std::vector<SimAdapter>& adaptersLocked() { return adapters_; }
  std::vector<SimNetwork>& networksLocked() { return networks_; }
  /// Index of the adapter with scenario id `id`, or -1.
  int adapterByIdLocked(std::string_view id) const;
  /// Index of the adapter named `deviceName` (case-blind), present or removed, or -1.
  int adapterByDeviceNameLocked(std::u16string_view deviceName) const;
  /// Index of the adapter whose connection name is `name` (case-blind), or -1.
  int adapterByConnectionLocked(std::string_view name) const;
  int adapterByIfIndexLocked(uint32_t index) const;
  int networkBySsidLocked(std::string_view ssid) const;
  SimSegment* segmentLocked(std::string_view name);
  /// The segment an adapter reaches now (cable or associated network), or null.
  SimSegment* attachedSegmentLocked(const SimAdapter& a);

  // ---- Driver events.
  void registerEventsLocked(std::shared_ptr<platform::Event> binding, std::shared_ptr<platform::Event> media);
  void dropEventsLocked();
  std::vector<Indication> fetchIndicationsLocked(size_t max);
  /// Queues a media indication and signals the media event.
  void indicateLocked(const SimAdapter& a, bool connected);
  /// Signals a binding change.
  void bindingChangedLocked();

  // ---- The driver's service and its one handle.
  bool driverRunningLocked() const { return driverRunning_; }
  void setDriverRunningLocked(bool running) { driverRunning_ = running; }
  /// Owner id of the open device handle, 0 when none.
  uint64_t deviceOwnerLocked() const { return deviceOwner_; }
  void setDeviceOwnerLocked(uint64_t owner) { deviceOwner_ = owner; }

  // ---- Standby: every link goes down, and comes back on resume (cables at once,
  // radios by joining the name they were given again).
  void suspendLocked();
  void resumeLocked();

  // ---- Adapters appear and go.
  void addAdapterLocked(int a);
  void removeAdapterLocked(int a);

  // ---- Radio (radio.cpp).
  /// After the name was set: leave the current network and look for one that fits.
  void startAssociationLocked(int a);
  void disassociateLocked(int a, const char* why);
  void requestScanLocked(int a);
  void refreshScanLocked(int a);
  void setNetworkInRangeLocked(int n, bool inRange);
  void setSignalLocked(int n, int32_t rssi);
  void setRadioLocked(int a, bool on);
  /// Configures `a` for network `n` as a wireless client would and joins it.
  void joinAsClientLocked(int a, int n, const char* who);
  int32_t rssiLocked(const SimAdapter& a) const;
  uint32_t linkSpeedLocked(const SimAdapter& a) const;

  // ---- TCP/IP (ip_stack.cpp).
  /// What the IP helper shows for `a` now ("0.0.0.0" cases included).
  IpSetting effectiveIpLocked(const SimAdapter& a) const;
  bool addressInConflictLocked(const SimAdapter& a) const;
  /// Called after anything that may change an address: fires address-change requests.
  void addressesMayHaveChangedLocked();
  void onMediaChangedLocked(int a);
  void requestLeaseLocked(int a, uint64_t delayMs);
  void releaseLeaseLocked(int a);
  void setDhcpLocked(int a);
  void setFixedAddressLocked(int a, const IpSetting& s);
  void setFixedDnsLocked(int a, std::vector<Ip> dns);
  void writeTcpipRegistryLocked(const SimAdapter& a);
  void addAddrChangeRequestLocked(std::shared_ptr<platform::Event> e) { addrRequests_.push_back(std::move(e)); }
  bool cancelAddrChangeRequestLocked(const std::shared_ptr<platform::Event>& e);
  void setDhcpServerLocked(std::string_view segment, bool on);

  // ---- Frames (frames.cpp).
  void beginFramesLocked(int a);
  void endFramesLocked(int a);
  /// Starts a read for handle `owner`; true when a frame was there already.
  bool readFrameLocked(int a, uint64_t owner, const std::shared_ptr<platform::OverlappedIo>& io);
  /// Sends a frame; returns the error (0 on success).
  uint32_t writeFrameLocked(int a, const std::vector<uint8_t>& frame);
  void cancelReadsLocked(uint64_t owner);
  void deliverFrameLocked(int a, std::vector<uint8_t> frame);

  // ---- Shared services.
  Scheduler& scheduler() { return scheduler_; }
  platform::Registry& registry() { return registry_; }
  platform::Trace& trace() { return trace_; }
  const Scenario& scenario() const { return scenario_; }
  std::mt19937_64& random() { return random_; }

 private:
  void buildAdapter(const AdapterSetup& setup, uint32_t ordinal);
  void schedulePeriodic();
  void driftSignals();
  void backgroundTraffic(size_t segment);
  void backgroundScans();
  bool tryJoinLocked(int a);
  void finishAssociationLocked(int a, uint64_t generation);
  bool fitsLocked(const SimAdapter& a, const SimNetwork& n) const;
  int buildAdhocLocked(int a);
  void dropBuiltNetworkLocked(int a);
  void answerArpLocked(int a, const std::vector<uint8_t>& frame);
  std::vector<std::string> addressSnapshotLocked() const;

  const Scenario& scenario_;
  Scheduler& scheduler_;
  platform::Registry& registry_;
  platform::Trace& trace_;
  std::mutex mutex_;
  std::mutex writeMutex_;  // taken before mutex_ is let go, while deferred work runs
  std::vector<std::function<void()>> deferred_;
  std::mt19937_64 random_;

  std::vector<SimAdapter> adapters_;
  std::vector<SimNetwork> networks_;
  std::vector<SimSegment> segments_;

  std::shared_ptr<platform::Event> bindingEvent_;
  std::shared_ptr<platform::Event> mediaEvent_;
  std::deque<Indication> indications_;
  std::vector<std::shared_ptr<platform::Event>> addrRequests_;
  std::vector<std::string> lastAddresses_;
  bool driverRunning_ = false;
  uint64_t deviceOwner_ = 0;
};

}  // namespace qrv::sim
