#include "engine/apply_worker.h"

#include "engine/engine_objects.h"
#include "netconfig/adapter_table.h"
#include "profiles/registry_layout.h"

#include <algorithm>
#include <utility>

namespace qrv::engine {

using namespace apply_result;

namespace {
constexpr int kMsgPreparing = 27;
constexpr int kMsgInUse = 29;
constexpr int kMsgAddressTaken = 42;
constexpr int kMsgContinueAnyway = 70;
constexpr int kMsgDisconnected = 76;
constexpr int kMsgNotAvailable = 78;
constexpr int kMsgResettingForOther = 79;
constexpr int kMsgNotManaged = 90;
constexpr int kMsgResettingOther = 108;
constexpr int kMsgOtherProfileBusy = 115;
// Looked up with `noticeText`, while the kMsg numbers go to `text`, so the two sets are numbered
// apart.
constexpr int kNoticeApplied = 6;

/// `pattern` with its first "%s" replaced by `arg`.
std::string formatted(std::string pattern, std::string_view arg) {
  // One replacement only: a profile name that itself contains "%s" is not expanded again, and a
  // pattern without the mark comes back unchanged.
  const size_t at = pattern.find("%s");
  if (at != std::string::npos) pattern.replace(at, 2, arg);
  return pattern;
}

/// The profile's wireless values into the adapter's entry.
void takeWirelessValues(AdapterEntry& a, const AdapterEntry& profile) {
  a.ssid = profile.ssid;
  a.constructAdhoc = profile.constructAdhoc.load();
  a.adHoc = profile.adHoc.load();
  a.networkType = profile.networkType.load();
  a.frequencyKHz = profile.frequencyKHz.load();
  a.privacy = profile.privacy.load();
  a.authMode = profile.authMode.load();
  a.encryption = profile.encryption.load();
  a.keyIndex = profile.keyIndex.load();
  a.keyData = profile.keyData;
}
}  // namespace

// Gives up at the first thread that does not end in time, without trying the rest. An empty list
// counts as all joined.
static bool joinAll(const std::vector<std::shared_ptr<platform::Thread>>& threads, uint32_t ms) {
  for (const auto& t : threads) {
    if (!t->join(ms)) return false;
  }
  return true;
}

ApplyWorker::ApplyWorker(Ports ports) : ports_(std::move(ports)) {}

// The bound here is 0, so an owner that wants to give workers time to end has to call `stop` with
// a larger one first.
ApplyWorker::~ApplyWorker() { stop(0); }

int ApplyWorker::indexOf(const AdapterEntry* a) const { return ports_.engine.adapters().indexOf(a); }

// ---- The status port: texts go on to the engine and are kept for the end line.

void ApplyWorker::setStatus(AdapterEntry* adapter, int message) {
  // An adapter without a slot still has its text forwarded below, but nothing is kept for the
  // trace.
  const int slot = indexOf(adapter);
  if (slot >= 0) {
    // The lock covers the append alone and is released before the engine is called, so no engine
    // code runs under it.
    std::lock_guard lock(textsLock_);
    texts_[slot].emplace_back(ports_.engine.catalogue().text(message));
  }
  ports_.engine.setStatus(adapter, message);
}

void ApplyWorker::setProfileLine(AdapterEntry* adapter, std::string_view text) {
  ports_.engine.setProfileLine(adapter, text);
}

bool ApplyWorker::isCurrent(const AdapterEntry* adapter) const { return ports_.engine.isCurrent(adapter); }

std::vector<std::string> ApplyWorker::takeTexts(const AdapterEntry& a) {
  const int slot = indexOf(&a);
  if (slot < 0) return {};
  std::lock_guard lock(textsLock_);
  // Taking the texts also empties the slot, so a text appears in one end line and not again in the
  // next.
  return std::exchange(texts_[slot], {});
}

void ApplyWorker::traceEnd(const ApplyRequest& request, uint32_t result, const std::vector<std::string>& texts) {
  std::string line = "end adapter " + std::to_string(indexOf(request.requestAdapter)) + " \"" + request.requestName +
                     "\" result " + std::to_string(result) + ":";
  // Two texts A and B come out as "A", "B" after the colon; with no texts the line ends at the
  // colon.
  for (size_t i = 0; i < texts.size(); ++i) line += (i == 0 ? " \"" : ", \"") + texts[i] + "\"";
  ports_.trace.add("apply", line);
}

// ---- Starting.

void ApplyWorker::applyButton() {
  AdapterEntry* a = ports_.engine.currentAdapter.load();
  profiles::ProfileListEntry entry;
  bool selected = false;
  withList([&](ApplyList& list) { selected = list.selected(entry); });
  if (a == nullptr || !selected) return;
  applyEntry(entry, *a);
}

ApplyWorker::EntryStart ApplyWorker::applyEntry(const profiles::ProfileListEntry& entry, AdapterEntry& adapter) {
  AdapterEntry* a = &adapter;
  if (a->wireless == 0 && ports_.options.intCheck8023.load() != 0 && ports_.wiredCheck &&
      !ports_.wiredCheck(*a, entry)) {
    const bool yes = ports_.askContinue && ports_.askContinue();
    if (!yes) return EntryStart::declined;
    if (a->connected == 0) return EntryStart::unplugged;
  }
  // Taken before the entry's own steps, so that a refused apply changes nothing.
  if (const EntryStart claimed = claim(*a, entry.name); claimed != EntryStart::started) return claimed;
  if (a->wireless != 0) {
    if (a->powerSaving != 0) {
      if (ports_.restartRadio) ports_.restartRadio(*a);
      withPage([&](ApplyPage& page) { page.showConnectionLine(ports_.engine.catalogue().text(kMsgDisconnected)); });
    }
    if (a->builtIn != 0) {
      ports_.store.markers().demoteActive();
      if (!manualSwitch() && entry.autoSwitch == 0) {
        withList([&](ApplyList& list) { list.turnOnAutoSwitch(entry.name); });
      }
    }
  }
  a->applyRepeat = 0;
  return launchClaimed(entry.name, *a, 1) ? EntryStart::started : EntryStart::ending;
}

bool ApplyWorker::start(std::string_view name, AdapterEntry& a, uint32_t mode) {
  return claim(a, name) == EntryStart::started && launchClaimed(name, a, mode);
}

bool ApplyWorker::launchClaimed(std::string_view name, AdapterEntry& a, uint32_t mode) {
  if (launch(name, a, mode)) return true;
  a.applying = 0;  // the program began to end after the claim
  return false;
}

bool ApplyWorker::notStarted(const AdapterEntry& a, std::string_view name, const char* why) {
  ports_.trace.add("apply", std::string("not started (") + why + "): adapter " + std::to_string(indexOf(&a)) + " \"" +
                                std::string(name) + "\"");
  return false;
}

ApplyWorker::EntryStart ApplyWorker::claim(AdapterEntry& a, std::string_view name) {
  if (stopping_.load()) {
    notStarted(a, name, "the program is ending");
    return EntryStart::ending;
  }
  if (a.applying.exchange(1) != 0) {
    notStarted(a, name, "the adapter is applying already");
    return EntryStart::applying;
  }
  return EntryStart::started;
}

bool ApplyWorker::launch(std::string_view name, AdapterEntry& a, uint32_t mode) {
  if (stopping_.load()) return notStarted(a, name, "the program is ending");
  auto request = std::make_unique<ApplyRequest>();
  request->requestName = std::string(name);
  request->requestAdapter = &a;
  request->requestOwner = ports_.owner;
  a.userStopped = 0;
  a.applyMode = mode;
  const bool shown = ports_.engine.isCurrent(&a);
  if (a.wireless != 0 && shown) withPage([](ApplyPage& page) { page.showDisableButton(); });
  if (manualSwitch() || a.builtIn == 0) {
    const uint32_t repeat = a.applyRepeat;
    a.applyRepeat = 0;
    if (!a.lastAppliedName.empty() && a.lastAppliedName.equals(name)) a.applyRepeat = repeat + 1;
  }
  a.lastAppliedName = name;
  // The priority line is the view's too, and this may run on the probe's thread.
  ports_.viewGate->pass([&] { ports_.priority.showApplying(a); });
  if (shown) withPage([](ApplyPage& page) { page.enableApply(false); });
  takeTexts(a);
  ports_.trace.add("apply", "start adapter " + std::to_string(indexOf(&a)) + " \"" + request->requestName +
                                "\" mode " + std::to_string(mode) + " repeat " + std::to_string(a.applyRepeat.load()));

  std::lock_guard lock(workersLock_);
  std::erase_if(workers_, [](const std::shared_ptr<platform::Thread>& t) { return t->finished(); });
  auto* raw = request.release();
  workers_.push_back(startHolding(ports_.clock, "apply worker " + std::to_string(indexOf(&a)), ports_.keepAlive,
                                  [this, raw] { workerBody(std::unique_ptr<ApplyRequest>(raw)); }));
  return true;
}

void ApplyWorker::workerBody(std::unique_ptr<ApplyRequest> request) {
  AdapterEntry& a = *request->requestAdapter;
  withList([&](ApplyList& list) { list.markApplying(a, request->requestName); });
  const uint32_t result = run(*request);
  if ((result & kDelayBit) != 0) ports_.clock.sleep(kReportDelayMs);
  withList([&](ApplyList& list) { list.markApplying(a, {}); });
  if (stopping_.load()) {
    traceEnd(*request, result, takeTexts(a));
    return;  // the program is ending: nobody is left to finish the apply
  }
  if (ports_.report) {
    ports_.report(request.get(), result);
  } else {
    complete(*request, result);
  }
}

// ---- The worker's steps.

uint32_t ApplyWorker::run(ApplyRequest& request) {
  AdapterEntry& a = *request.requestAdapter;
  setProfileLine(&a, request.requestName);
  if (a.commandRunning != 0) {
    status(a, kMsgResettingForOther);
    // Ten polls of 500 ms wait 5 seconds at most, and the loop ends early once the flag drops. The
    // test after it tells a timeout from a release.
    for (int i = 0; i < kBusyPolls && a.commandRunning != 0; ++i) ports_.clock.sleep(kBusyPollMs);
    if (a.commandRunning != 0) {
      status(a, kMsgOtherProfileBusy);
      return kBusyOrTcpipFailed;
    }
  }
  status(a, kMsgPreparing);
  netconfig::TcpipSettings tcpip;
  const uint32_t checked = readAndCheck(a, request.requestName, tcpip);
  if (checked != kSuccess) return checked;
  return applySteps(a, tcpip);
}

uint32_t ApplyWorker::readAndCheck(AdapterEntry& a, const std::string& name, netconfig::TcpipSettings& tcpip) {
  profiles::ProfileRecord record;
  // A refusal is itself the number of the status message to show; 0 means that the record was
  // filled and may be used.
  const int refusal = ports_.store.readForApply(name, a, record);
  if (refusal != 0) {
    status(a, refusal);
    return kUnusable;
  }
  // `setNetwork` is given only the entry, so the profile's wireless values have to be in it before
  // `applySteps` runs.
  if (a.wireless != 0) takeWirelessValues(a, record.wireless);
  tcpip = record.tcpip;
  if (tcpip.dhcpIp == 0) return resolveAddressClash(a, tcpip.ip);
  return kSuccess;
}

// Another adapter (not one whose device name begins with this one's) on a fixed address
// equal to the profile's: a connected or applying one wins; an idle one is put back to
// DHCP first and the walk goes on.
uint32_t ApplyWorker::resolveAddressClash(AdapterEntry& a, uint32_t ip) {
  netconfig::AdapterTable& table = ports_.engine.adapters();
  const std::string mine = a.deviceName.get();
  for (size_t i = 0; i < table.count(); ++i) {
    AdapterEntry& b = table.at(i);
    if (&b == &a || b.deviceName.get().starts_with(mine)) continue;
    // An adapter on DHCP is passed over even if its `configuredIp` equals the profile's address.
    if (b.dhcp != 0 || b.configuredIp != ip) continue;
    // Stops the whole walk. Idle adapters already put back to DHCP earlier in it are not restored.
    if (b.connected != 0 || b.applying != 0) {
      status(a, kMsgAddressTaken);
      return kAddressClash;
    }
    status(a, kMsgResettingOther);
    // A missing hook counts as a failed reset, so both end in the same address clash code.
    const bool reset = ports_.resetToDhcp && ports_.resetToDhcp(b);
    if (!ports_.resetToDhcp) ports_.trace.add("apply", "resetting another adapter's address is not available");
    if (!reset) {
      status(a, kMsgAddressTaken);
      return kAddressClash;
    }
  }
  return kSuccess;
}

uint32_t ApplyWorker::applySteps(AdapterEntry& a, const netconfig::TcpipSettings& tcpip) {
  uint32_t result = kSuccess;
  if (a.wireless != 0) {
    if (ports_.setNetwork) {
      result = static_cast<uint32_t>(ports_.setNetwork(a));
    } else {
      ports_.trace.add("apply", "wireless control is not available");
      result = kWirelessFailed;
    }
    // Tested before the wireless result, so exclusive mode being off wins: a `setNetwork` result
    // of 10 is returned as 8, which has neither the delay nor the forget bit.
    if (!exclusiveMode()) return kExclusiveOff;
  }
  if (result != kSuccess) return result;
  // A cancel left signalled from an earlier step would otherwise still be standing for this one.
  // Resetting before `tcpipInProgress` goes up means that a cancel raised while the flag is set is
  // not erased here.
  if (ports_.tcpipCancel) ports_.tcpipCancel->reset();
  a.tcpipInProgress = 1;
  if (ports_.applyTcpip) {
    result = static_cast<uint32_t>(ports_.applyTcpip(a, tcpip));
  } else {
    ports_.trace.add("apply", "TCP/IP configuration is not available");
    result = kBusyOrTcpipFailed;
  }
  a.tcpipInProgress = 0;
  return result;
}

// ---- The completion on the user-interface thread.

void ApplyWorker::enableControls(AdapterEntry& a) {
  withList([&](ApplyList& list) { list.enableControls(a); });
}

void ApplyWorker::runPriorityPolicy(AdapterEntry& a) {
  switch (static_cast<netconfig::PriorityPolicy>(ports_.options.devPriority.load())) {
    case netconfig::PriorityPolicy::lastApplied:
      // Wired adapters qualify whatever their ad hoc field says; a wireless one that builds its
      // own ad hoc network keeps its place.
      if (a.wireless == 0 || a.constructAdhoc == 0) ports_.priority.bringToFront(a);
      break;
    case netconfig::PriorityPolicy::linkSpeed: ports_.priority.applyLinkSpeedPolicy(); break;
    case netconfig::PriorityPolicy::none: break;
  }
}

void ApplyWorker::complete(ApplyRequest& request, uint32_t result) {
  // The inner function returns early on several paths; wrapping it lets the callback run after
  // each of them.
  completeInner(request, result);
  if (onCompleted_) onCompleted_(request, result);
}

void ApplyWorker::completeInner(ApplyRequest& request, uint32_t result) {
  if (result != kSuccess) return completeFailure(request, result);
  AdapterEntry& a = *request.requestAdapter;
  const std::string& name = request.requestName;
  a.lastAppliedName.clear();
  a.applyRepeat = 0;
  a.applying = 0;
  if (a.wireless != 0) {
    if (!exclusiveMode()) {
      // Exclusive mode went off while the apply ran: the page says so, the entry stays.
      const common::MessageCatalogue& texts = ports_.engine.catalogue();
      bool shown = false;
      withPage([&](ApplyPage& page) {
        shown = true;
        page.showPageLines(texts.text(kMsgNotAvailable), texts.text(kMsgNotManaged));
      });
      ports_.trace.add("apply", std::string("page lines: \"") + texts.text(kMsgNotAvailable) + "\", \"" +
                                    texts.text(kMsgNotManaged) + "\"" + (shown ? "" : " (no page attached)"));
      ports_.priority.refreshStatus();
      traceEnd(request, result, takeTexts(a));
      return;
    }
    if (a.builtIn != 0) ports_.store.markers().writeActive(name);
    if (a.constructAdhoc != 0 && ports_.engine.isCurrent(&a)) withPage([](ApplyPage& page) { page.showAdhocNote(); });
    a.profileInEffect = 1;
  }
  setProfileLine(&a, name);
  status(a, kMsgInUse);
  withList([&](ApplyList& list) { list.markInUse(a, name); });
  enableControls(a);
  if (ports_.notice) ports_.notice(a, formatted(ports_.engine.catalogue().noticeText(kNoticeApplied), name));
  runPriorityPolicy(a);
  ports_.priority.refreshStatus();
  traceEnd(request, result, takeTexts(a));
}

void ApplyWorker::completeFailure(ApplyRequest& request, uint32_t result) {
  AdapterEntry& a = *request.requestAdapter;
  const auto finish = [&](bool controls) {
    a.applying = 0;
    if (controls) enableControls(a);
    ports_.priority.refreshStatus();
    traceEnd(request, result, takeTexts(a));
  };
  if (a.wireless == 0) return finish(true);
  if (!exclusiveMode()) return finish(false);
  withList([&](ApplyList& list) { list.markInUse(a, {}); });
  const bool automatic = !manualSwitch();
  if (a.builtIn != 0 && (automatic || (result & kForgetBit) != 0)) ports_.store.markers().demoteActive();
  if ((result & kForgetBit) != 0) a.profileName.clear();
  if (a.applyMode == 0 && automatic && a.builtIn != 0) {
    const int32_t order = ports_.store.readOrder(request.requestName);
    std::string next;
    if (ports_.store.findSwitchCandidate(a, next, order)) {
      traceEnd(request, result, takeTexts(a));
      ports_.trace.add("apply", "next candidate \"" + next + "\"");
      request.requestName = next;
      launch(next, a, 0);
      return;  // `applying` stays set for the new apply
    }
    a.lostTick = ports_.clock.tickCount();
    a.applyRepeat = a.applyRepeat + 1;
  }
  finish(true);
}

bool ApplyWorker::stop(uint32_t timeoutMs, const StopWait& wait) {
  stopping_.store(true);
  std::vector<std::shared_ptr<platform::Thread>> running;
  {
    // The list is copied so that the lock is free during the wait; holding it would block a
    // `start` already past its stopping test. The copied pointers also keep the thread objects
    // alive if `start` drops them from the list.
    std::lock_guard lock(workersLock_);
    running = workers_;
  }
  // The lambda refers to the local `running`, so `wait` must not keep it beyond its own return.
  return wait(timeoutMs, [&running](uint32_t ms) { return joinAll(running, ms); });
}

}  // namespace qrv::engine
