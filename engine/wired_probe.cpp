#include "engine/wired_probe.h"

#include "driver/driver_request.h"
#include "driver/ndis_oids.h"
#include "netconfig/adapter_table.h"
#include "engine/engine_objects.h"
#include "platform/thread.h"
#include "profiles/profile_key.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace qrv::engine {

using platform::Event;
using platform::OverlappedIo;

namespace {
constexpr int kMsgProbeStatus = 66;   // "Analyzing network for automatic switching(Max 30Sec)"
constexpr int kMsgProbeWait = 67;     // "Wait for processing"
constexpr int kMsgAutoconfig = 103;   // "(Autoconfiguring)"
constexpr int kNoticePlugged = 2;     // "Cable is plugged in"
constexpr int kNoticeAnalyzing = 8;   // "Cable is plugged in ... Analyzing network"

std::string dotted(uint32_t ip) {
  uint8_t b[4];
  std::memcpy(b, &ip, 4);
  return std::to_string(b[0]) + "." + std::to_string(b[1]) + "." + std::to_string(b[2]) + "." + std::to_string(b[3]);
}

// High digit first, a colon before each byte but the first: 0A F3 gives "0A:F3", and an empty span
// gives an empty string.
std::string hexMac(std::span<const uint8_t> mac) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < mac.size(); ++i) {
    if (i != 0) out += ':';
    out += kHex[mac[i] >> 4];
    out += kHex[mac[i] & 0xF];
  }
  return out;
}

// Who sent a frame, as far as it tells: its ARP sender address, or only its length.
std::string describe(std::span<const uint8_t> f) {
  // The length is checked before the copy because a short frame ends before its sender address;
  // its size is then all that can be told.
  if (f.size() < arp::kSenderIpAt + 4) return "a frame of " + std::to_string(f.size()) + " bytes";
  uint32_t ip = 0;
  std::memcpy(&ip, f.data() + arp::kSenderIpAt, 4);
  return "from " + dotted(ip);
}

// A wired profile's addresses as the candidate walk reads them; false when the key is
// not one the walk takes (`order` unchecked against the bounds here).
bool readCandidate(const profiles::OpenKey& key, WiredCandidate& c, uint32_t& order) {
  namespace value = profiles::value;
  // A missing value refuses the key just as a wrong one does. `c` and `order` are written only
  // after the last check, so a refused key leaves both as they were.
  if (!key.isCurrentLayout()) return false;
  const auto nic = key.dword(value::kWireless);
  if (!nic || *nic == 1) return false;
  const auto dhcp = key.dword(value::kDhcpIp);
  if (!dhcp || *dhcp == 1) return false;
  const auto ip = key.dword(value::kIp);
  const auto stored = key.dword(value::kOrder);
  if (!ip || !stored) return false;
  const auto gateway = key.dword(value::kGateway);
  if (!gateway) return false;
  c.ip = *ip;
  c.gateway = *gateway;
  // The subnet is the one value that may be missing; the walk itself does not need it, only the
  // comparison in `onCablePluggedIn` does.
  c.subnet = key.dword(value::kSubnet).value_or(0);
  order = *stored;
  return true;
}
}  // namespace

/// One exchange's frames: the station address, the request to send and the two
/// overlapped records, each with its own manual-reset event. The records are shared with
/// the device while an operation is pending.
struct WiredProbe::FrameIo {
  explicit FrameIo(platform::Clock& clock)
      : read(std::make_shared<OverlappedIo>(std::make_shared<Event>(clock, true, false, "probe read"),
                                            arp::kReadBufferBytes)),
        write(std::make_shared<OverlappedIo>(std::make_shared<Event>(clock, true, false, "probe write"),
                                             arp::RequestFrame{}.size())) {}

  /// The frame the last completed read delivered (within the read's buffer).
  std::span<const uint8_t> frame() const {
    // The reported count is capped at the buffer size, so the span cannot reach past the storage
    // whatever the device reports.
    const size_t n = std::min<size_t>(read->bytes(), read->buffer().size());
    return std::span<const uint8_t>(read->buffer().data(), n);
  }

  // Must be filled from `queryStation` before `openFrames`, which builds the request around it.
  arp::Mac station{};
  arp::RequestFrame request{};
  std::shared_ptr<OverlappedIo> read;
  std::shared_ptr<OverlappedIo> write;
  // Starts false, so a network on which nothing is heard counts as settled. It keeps its value
  // across timeouts and failed reads.
  bool lastFromStation = false;  ///< the frame read last came from the station itself
};

WiredProbe::WiredProbe(Ports ports) : ports_(std::move(ports)) {}

WiredProbe::~WiredProbe() { stop(false); }

std::string WiredProbe::adapterLabel(const AdapterEntry& a) const {
  return "adapter " + std::to_string(ports_.engine.adapters().indexOf(&a));
}

// ---- The candidates.

bool WiredProbe::findCandidate(WiredCandidate& out, uint32_t& threshold) const {
  const profiles::OpenKey root(ports_.registry, {}, platform::KEY_READ);
  if (!root.isOpen()) return false;
  uint32_t best = 0xFFFFFFFFu;
  bool found = false;
  profiles::forEachProfileName(ports_.registry, root, [&](const std::string& name) {
    const profiles::OpenKey key(ports_.registry, name, platform::KEY_READ);
    WiredCandidate c;
    uint32_t order = 0;
    // An order equal to `best` is let through, which is what makes the last of several equal
    // profiles win.
    if (!key.isOpen() || !readCandidate(key, c, order) || order < threshold || order > best) return true;
    c.name = name;
    out = std::move(c);
    best = order;
    found = true;
    return true;
  });
  if (found) threshold = best + 1;
  return found;
}

// ---- Cable in and out.

void WiredProbe::onCablePluggedIn(AdapterEntry& a) {
  if (ended_.load()) return;
  if (ports_.options.autoSwitch8023.load() != 0) {
    // `t` carries over from the first search to the second, so the second can only find a profile
    // with a higher order than the first.
    uint32_t t = 0;
    WiredCandidate first;
    WiredCandidate second;
    if (!findCandidate(first, t)) {
      trace(adapterLabel(a) + ": no fixed-address wired profile: no probe");
      // The probe is skipped only when there is a single candidate and the adapter already has its
      // addresses with DHCP off. With two candidates it runs even if the adapter matches the
      // first. A subnet that could not be read compares as 0.
      if (ports_.notice) ports_.notice(a, ports_.engine.catalogue().noticeText(kNoticePlugged));
    } else if (!findCandidate(second, t) && a.dhcp == 0 && a.ipAddress == first.ip && a.gateway == first.gateway &&
               a.subnetMask == first.subnet) {
      trace(adapterLabel(a) + ": already on \"" + first.name + "\": no probe");
      if (ports_.notice) ports_.notice(a, ports_.engine.catalogue().noticeText(kNoticePlugged));
    } else {
      // Returns past `showIdle`, which would otherwise overwrite the probe's own display.
      startProbe(a);
      return;
    }
  }
  showIdle(a);
}

void WiredProbe::onCableUnplugged(AdapterEntry& a) {
  // Does nothing when no probe runs, so the list is loaded below in any case rather than left to
  // the page end.
  stop();
  if (ports_.engine.isCurrent(&a) && ports_.loadList) ports_.loadList(a);
}

// Only the shown adapter has a display to refresh; for another one just the matching of its wired
// profile is done.
void WiredProbe::showIdle(AdapterEntry& a) {
  if (ports_.engine.isCurrent(&a)) {
    if (ports_.showAdapterStatus) ports_.showAdapterStatus(&a);
    if (ports_.loadList) ports_.loadList(a);
  } else if (ports_.matchWiredProfile) {
    ports_.matchWiredProfile(a);
  }
}

void WiredProbe::startProbe(AdapterEntry& a) {
  EngineState& engine = ports_.engine;
  if (ports_.notice) ports_.notice(a, engine.catalogue().noticeText(kNoticeAnalyzing));
  // Must come before `runStop_` is replaced: `stop` signals the previous run through that pointer.
  stop(false);
  engine.setProfileLine(&a, engine.catalogue().text(kMsgAutoconfig));
  engine.probeStopEvent.reset();
  // Each run has its own stop event besides the engine's, so a run left behind by a
  // stop that timed out still sees its stop after the engine's event was reset.
  runStop_ = std::make_shared<Event>(ports_.clock, true, false, "probe run stop");
  // The thread holds its own reference, so replacing `runStop_` for a later probe does not change
  // the event this run watches.
  std::shared_ptr<Event> stopped = runStop_;
  // Set before the thread starts. A run that ends quickly clears the flag in `pageEnd`, and
  // setting it afterwards would mark a finished probe as running.
  engine.probeRunning = true;
  trace(adapterLabel(a) + ": probe started");
  engine.probeThread =
      startHolding(ports_.clock, "wired probe", ports_.keepAlive, [this, &a, stopped] { run(a, stopped); });
  if (ports_.showAdapterStatus) ports_.showAdapterStatus(engine.currentAdapter.load());
}

bool WiredProbe::end(const StopWait& wait) {
  // Set before the wait: `wait` may handle the thread's queue, and a plug-in message handled there
  // must not start a new probe.
  ended_.store(true);
  return stop(false, wait);
}

bool WiredProbe::stop(bool pageEndAfter, const StopWait& wait) {
  EngineState& engine = ports_.engine;
  // With the flag down there is nothing to signal, but a run that outlived an earlier stop or is
  // just returning may still be there, so the answer comes from the thread itself, without
  // waiting.
  if (!engine.probeRunning.load()) return !engine.probeThread || engine.probeThread->finished();
  engine.probeStopEvent.set();
  if (runStop_) runStop_->set();
  // The copy keeps the thread object alive through the wait, even if a message handled meanwhile
  // replaces `probeThread`.
  const std::shared_ptr<platform::Thread> thread = engine.probeThread;
  const bool ended = !thread || wait(kStopGraceMs, [&thread](uint32_t ms) { return thread->join(ms); });
  if (!ended) trace("the probe did not end within " + std::to_string(kStopGraceMs) + " ms: it ends on its own");
  // Done even after a timeout, so the next probe can start. The late run still sees its own event,
  // which stays set, and therefore skips its page end.
  engine.probeStopEvent.reset();
  engine.probeRunning = false;
  trace("probe stopped");
  if (pageEndAfter) {
    // The page end is for the adapter shown now, which need not be the one that was probed.
    if (AdapterEntry* current = engine.currentAdapter.load()) pageEnd(*current, false);
  }
  return ended;
}

// ---- The page.

void WiredProbe::pageStart(AdapterEntry& a) {
  EngineState& engine = ports_.engine;
  if (!engine.isCurrent(&a)) return;
  withPage([](ProbePage& page) {
    page.showCancel(true);
    page.enableApply(false);
    page.enableList(false);
  });
  engine.setProfileLine(&a, engine.catalogue().text(kMsgProbeWait));
  engine.setStatus(&a, kMsgProbeStatus);
}

void WiredProbe::pageEnd(AdapterEntry& a, bool found) {
  EngineState& engine = ports_.engine;
  engine.probeRunning = false;
  if (!engine.isCurrent(&a)) {
    if (ports_.matchWiredProfile) ports_.matchWiredProfile(a);
    return;
  }
  withPage([found](ProbePage& page) {
    page.showCancel(false);
    page.enableList(true);
    if (!found) page.enableApply(true);
  });
  if (found) return;  // the apply brings the page up to date
  engine.setProfileLine(&a, "");
  a.statusText.clear();
  if (ports_.showAdapterStatus) ports_.showAdapterStatus(&a);
  if (ports_.loadList) ports_.loadList(a);
}

// ---- Frames.

std::optional<arp::Mac> WiredProbe::queryStation(AdapterEntry& a) {
  // Empty both when the driver does not answer and when its answer does not yield a station
  // address; callers treat the two alike.
  const auto value = ports_.driver.queryOid(a.deviceName.get(), driver::kOid8023CurrentAddress);
  return value ? arp::stationAddress(*value) : std::nullopt;
}

void WiredProbe::openFrames(AdapterEntry& a, FrameIo& io) {
  ports_.driver.request(a.deviceName.get(), driver::kBeginFrames, {});
  // Frame operations still pending on the handle are cancelled before this exchange issues its
  // own. The zero addresses in the request are placeholders that `setAddresses` fills in for each
  // profile.
  ports_.driver.cancelFrameIo();
  io.request = arp::buildRequest(io.station, 0, 0);
}

void WiredProbe::closeFrames(AdapterEntry& a, FrameIo& io) {
  if (io.read->pending()) {
    ports_.driver.cancelFrameIo();
    if (!io.read->event().wait(kCancelledReadMs)) trace(adapterLabel(a) + ": a cancelled read is still pending");
  }
  // Sent whether or not the cancelled read completed in time, so each BeginFrames is paired with
  // an EndFrames.
  ports_.driver.request(a.deviceName.get(), driver::kEndFrames, {});
}

WiredProbe::Heard WiredProbe::awaitFrame(FrameIo& io, Event* stopped, uint32_t timeoutMs) {
  // A timeout leaves its read pending, and the next call takes it up again instead of issuing a
  // second. The event is reset before a new read so that an earlier completion is not taken for
  // this one.
  if (!io.read->pending()) {
    io.read->event().reset();
    ports_.driver.readFrame(io.read);
  }
  std::vector<platform::Waitable*> objects;
  if (stopped != nullptr) {
    // The order matters: the stop events take indexes 0 and 1 and the read takes 2, so a result
    // below `kWaitObject0 + 2` means a stop. Without `stopped` the read is at index 0 and that
    // test is skipped.
    objects.push_back(stopped);
    objects.push_back(&ports_.engine.probeStopEvent);
  }
  // A read that could not start, or that ended in an error, is nothing heard: wait out
  // the time on the stop events alone, so a failing handle is not asked again at once.
  const bool reading = io.read->pending() || io.read->event().isSet();
  if (reading) objects.push_back(&io.read->event());
  if (objects.empty()) {
    ports_.clock.sleep(timeoutMs);
    return Heard::nothing;
  }
  const uint32_t r = platform::waitForMultiple(objects, timeoutMs);
  if (r == platform::kWaitTimeout) return Heard::nothing;
  if (stopped != nullptr && r < platform::kWaitObject0 + 2) return Heard::stopped;
  // The rest of the round is spent on the stop events alone, because the read's event is already
  // set and would end the wait at once. This keeps a failing device from being asked in a tight
  // loop.
  if (io.read->status() != platform::ERROR_SUCCESS) {
    io.read->event().reset();
    if (stopped != nullptr) {
      platform::Waitable* stops[] = {stopped, &ports_.engine.probeStopEvent};
      if (platform::waitForMultiple(stops, timeoutMs) != platform::kWaitTimeout) return Heard::stopped;
    } else {
      ports_.clock.sleep(timeoutMs);
    }
    return Heard::failed;
  }
  io.lastFromStation = arp::isFromStation(io.frame(), io.station);
  return Heard::frame;
}

// ---- The probe thread.

void WiredProbe::run(AdapterEntry& a, const std::shared_ptr<Event>& stopped) {
  FrameIo io(ports_.clock);
  const std::optional<arp::Mac> station = queryStation(a);
  if (!station) {
    // The page keeps the probe's display until the probe is stopped.
    trace(adapterLabel(a) + ": the station address cannot be read: probe ends");
    // `probeRunning` stays true here, so a later `stop` still takes its full path, including the
    // page end.
    return;
  }
  io.station = *station;
  pageStart(a);
  openFrames(a, io);
  // The candidates are tried only after `listen` returned true; either way control reaches
  // `closeFrames`.
  const bool found = listen(a, io, *stopped) && tryCandidates(a, io, *stopped);
  closeFrames(a, io);
  trace(adapterLabel(a) + (found ? ": probe ended: found" : ": probe ended: nothing found"));
  // A stopped run leaves the page end to stop(), which may already have started the
  // next probe.
  if (!stopped->isSet()) pageEnd(a, found);
}

bool WiredProbe::listen(AdapterEntry& a, FrameIo& io, Event& stopped) {
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100
  // is 512 ms.
  const uint32_t t0 = ports_.clock.tickCount();
  for (;;) {
    // Anything but a stop falls through to the checks below. A foreign frame at 1000 ms is too
    // early and listening goes on; one at 5000 ms ends it. In silence the first wait runs out at
    // 33000 ms and that ends it. If the last frame came from the station itself, only a frame from
    // elsewhere or a stop does.
    if (awaitFrame(io, &stopped, kListenWaitMs) == Heard::stopped) return false;
    if (ports_.clock.tickCount() - t0 < kSettleMs) continue;
    if (io.lastFromStation) continue;
    trace(adapterLabel(a) + ": the network is settled: trying the candidates");
    return true;
  }
}

bool WiredProbe::tryCandidates(AdapterEntry& a, FrameIo& io, Event& stopped) {
  uint32_t t = 0;
  WiredCandidate c;
  while (!stopped.isSet() && findCandidate(c, t)) {
    arp::setAddresses(io.request, c.ip, c.gateway);
    // The device is given the write buffer, not `io.request`, so each change of addresses has to
    // be copied over.
    std::copy(io.request.begin(), io.request.end(), io.write->buffer().begin());
    const uint32_t start = ports_.clock.tickCount();
    uint32_t sent = 0;
    // Bounded by time and, against a handle that hands over frames without end, by
    // rounds: never more than one round per millisecond.
    for (uint32_t round = 0; round < kCandidateMs && ports_.clock.tickCount() - start < kCandidateMs; ++round) {
      // A request goes out every second round, leaving two waits for its answer. If each wait
      // lasts its full 20 ms, 500 ms hold 25 rounds and 13 requests.
      if (round % 2 == 0) {
        if (!ports_.driver.writeFrame(io.write, static_cast<uint32_t>(io.request.size()))) {
          trace(adapterLabel(a) + ": a frame write failed: probe ends");
          // A failed write ends the whole walk, not just this candidate, since the others would
          // use the same handle.
          return false;
        }
        ++sent;
      }
      const Heard heard = awaitFrame(io, &stopped, kCandidateRoundMs);
      if (heard == Heard::stopped) return false;
      if (heard != Heard::frame) continue;
      const std::span<const uint8_t> f = io.frame();
      if (arp::isAnswer(f, io.station, c.gateway)) {
        trace(adapterLabel(a) + ": \"" + c.name + "\": gateway " + dotted(c.gateway) + " answered from " +
              hexMac(f.subspan(arp::kSourceAt, 6)) + " after " + std::to_string(sent) + " requests");
        a.applyRepeat = 0;
        if (ports_.startApply) ports_.startApply(c.name, a);
        return true;
      }
      // The destination address is the first six bytes. Such a frame is only traced and the rounds
      // go on; frames to other addresses pass without a line.
      if (f.size() >= 6 && std::equal(io.station.begin(), io.station.end(), f.begin())) {
        trace(adapterLabel(a) + ": \"" + c.name + "\": a frame for us that is not the answer (" + describe(f) + ")");
      }
    }
    trace(adapterLabel(a) + ": \"" + c.name + "\": " + std::to_string(sent) + " requests for gateway " +
          dotted(c.gateway) + " from " + dotted(c.ip) + ": no answer");
  }
  return false;
}

// ---- The wired network check.

bool WiredProbe::checkNetwork(AdapterEntry& a, const profiles::ProfileListEntry& e) {
  // For a wired entry these two shared fields are read as the address and the gateway.
  const uint32_t ip = e.bandOrIp;
  const uint32_t gateway = e.ibssOrGateway;
  uint8_t octets[4];
  std::memcpy(octets, &ip, 4);
  if (ports_.clock.tickCount() - a.encryption.load() < kCheckAfterPlugMs || e.unordered != 0 ||
      (octets[0] == 192 && octets[1] == 168)) {
    trace(adapterLabel(a) + ": check of \"" + e.name + "\" passes without asking");
    return true;
  }
  FrameIo io(ports_.clock);
  const std::optional<arp::Mac> station = queryStation(a);
  if (!station) {
    trace(adapterLabel(a) + ": check of \"" + e.name + "\": no station address: passes");
    // Not being able to ask counts as a pass, as does a failed write below; only a gateway that
    // stays silent fails the check.
    return true;
  }
  io.station = *station;
  openFrames(a, io);
  arp::setAddresses(io.request, ip, gateway);
  std::copy(io.request.begin(), io.request.end(), io.write->buffer().begin());
  bool passed = false;
  uint32_t sent = 0;
  const uint32_t start = ports_.clock.tickCount();
  // With full waits of 50 ms, 400 ms hold 8 rounds and 4 requests. The count of rounds bounds the
  // loop when frames arrive without pause.
  for (uint32_t round = 0; !passed && round < kCheckMs && ports_.clock.tickCount() - start < kCheckMs; ++round) {
    if (round % 2 == 0) {
      if (!ports_.driver.writeFrame(io.write, static_cast<uint32_t>(io.request.size()))) {
        trace(adapterLabel(a) + ": check of \"" + e.name + "\": a frame write failed: passes");
        passed = true;
        break;
      }
      ++sent;
    }
    // No stop event is passed, so only the time bound or an answer ends the check. The loop stops
    // at the first true, so a later round cannot overwrite it.
    passed = awaitFrame(io, nullptr, kCheckRoundMs) == Heard::frame && arp::isAnswer(io.frame(), io.station, gateway);
  }
  closeFrames(a, io);
  trace(adapterLabel(a) + ": check of \"" + e.name + "\": " + std::to_string(sent) + " requests for gateway " +
        dotted(gateway) + (passed ? ": passes" : ": no answer"));
  return passed;
}

}  // namespace qrv::engine
