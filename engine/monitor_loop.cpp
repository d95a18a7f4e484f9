/*
 * Watches the network adapters on a thread of its own and keeps their entries, the main page and
 * the tray up to date. Each round waits for the stop event, three driver events or the poll
 * timeout, refreshes what the cause concerns and passes results on as window messages and page
 * calls. The poll also keeps a retry timer for each wireless adapter without a profile in effect;
 * when it runs out, a message asks for another apply. The later methods, for the user-interface
 * thread, start such applies and handle resume, mode changes and Disconnect. Both halves meet in
 * the shared `AdapterEntry` fields, chiefly `applying`, `profileInEffect` and `timerArmed`.
 */
#include "engine/monitor_loop.h"

#include "driver/driver_request.h"
#include "driver/ndis_oids.h"
#include "engine/engine_objects.h"
#include "netconfig/adapter_table.h"
#include "platform/utf8.h"

#include <cstdio>
#include <cstring>

namespace qrv::engine {

namespace {
constexpr uint32_t kMinuteMs = 60000;
/// The short adapter name: read from the first 30 bytes of the name, at most 25 kept.
constexpr size_t kShortNameSourceBytes = 30;
constexpr size_t kShortNameBytes = 25;

// Catalogue messages and notices.
constexpr int kMsgNoProfile = 91;
constexpr int kMsgAddAndApply = 94;
constexpr int kMsgNotAvailable = 78;
constexpr int kMsgUnmanaged = 90;
constexpr int kMsgOtherClient = 117;
constexpr int kMsgDisconnected = 76;
constexpr int kTipWireless = 98;
constexpr int kTipWirelessDown = 99;
constexpr int kTipCable = 100;
constexpr int kTipSpeed = 101;
constexpr int kTipCableOut = 102;
// Notice numbers are looked up with `noticeText`, the message and tip numbers above with `text` or
// `setStatus`; the two ranges are separate and must not be mixed.
constexpr int kNoticeConnected = 1;
constexpr int kNoticeCable = 2;
constexpr int kNoticeLost = 3;
constexpr int kNoticeCableOut = 4;
constexpr int kNoticeReconfigured = 7;
constexpr int kIconWirelessDown = 130;
constexpr int kIconCable = 171;
constexpr int kIconCableOut = 172;

// The only power events `onPowerEvent` acts on; it returns on others before it touches a timer.
constexpr uint32_t kResumeCritical = 6;
constexpr uint32_t kResumeSuspend = 7;
constexpr uint32_t kResumeAutomatic = 18;

/// Fills the first %s, %s... and one %3.1f of a catalogue text in order.
std::string fillText(std::string_view pattern, std::initializer_list<std::string> args, double number = 0) {
  // The pattern is walked once, so a "%s" inside an argument is copied as text and not filled
  // again. Pattern "%s: %3.1f" with {"A"} and 54 gives "A: 54.0".
  std::string out;
  auto arg = args.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && pattern.compare(i, 2, "%s") == 0) {
      // A "%s" with no argument left disappears from the text.
      if (arg != args.end()) out += *arg++;
      ++i;
    } else if (pattern[i] == '%' && pattern.compare(i, 5, "%3.1f") == 0) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%3.1f", number);
      out += buf;
      // Four here and one from the loop step pass the five characters of "%3.1f".
      i += 4;
    } else {
      out += pattern[i];
    }
  }
  return out;
}
}  // namespace

// Cuts after the second space within the source bytes, keeping that space: "Fast Radio Card Mk2"
// becomes "Fast Radio ...". With fewer than two spaces only the byte limits cut. The dots are
// appended even when nothing was cut, so the result can be three bytes longer than
// `kShortNameBytes`.
std::string shortAdapterName(std::string_view name) {
  // Both limits are bytes of UTF-8 text: a Korean description is cut before a character
  // that does not fit whole, never inside it.
  const std::string head = platform::cutUtf8(name, kShortNameSourceBytes);
  size_t end = head.size();
  size_t spaces = 0;
  for (size_t i = 0; i < head.size(); ++i) {
    if (head[i] == ' ' && ++spaces == 2) {
      end = i + 1;
      break;
    }
  }
  return platform::cutUtf8(std::string_view(head).substr(0, end), kShortNameBytes) + "...";
}

// `stopEvent_` is built from the member `ports_`, as the argument has been moved from; members are
// initialised in declaration order, so `ports_` must stay declared before it.
MonitorLoop::MonitorLoop(Ports ports) : ports_(std::move(ports)), stopEvent_(ports_.clock, true, false, "monitorStop") {}

// Works once: the exchange turns a second call into a no-op. The address notification and the
// start of the minute are set before the thread exists, because the thread uses both from its
// first round.
void MonitorLoop::start() {
  if (started_.exchange(true)) return;
  requestAddressChange();
  minuteStart_ = ports_.clock.tickCount();
  // The thread's function holds this reference, so the loop outlives a `stop` that gave up
  // waiting. The object must therefore be owned by a `shared_ptr` before `start` is called.
  auto self = shared_from_this();
  thread_ = startHolding(ports_.clock, "monitor", ports_.keepAlive, [self] { self->run(); });
  ports_.engine.monitorThread = thread_;
}

// Only signals and does not wait. The stop event is part of each wait in `round`, so the thread
// leaves whichever wait it is in.
void MonitorLoop::requestStop() {
  stopEvent_.set();
  if (auto address = ports_.driver.addrChangeEvent()) ports_.ipHelper.cancelAddrChangeNotify(address);
}

// A loop that was never started has no thread and counts as ended. Otherwise the join is handed to
// `wait` as a callback, so the caller decides how the time is spent; false means the thread was
// still running when the time was up.
bool MonitorLoop::stop(uint32_t timeoutMs, const StopWait& wait) {
  requestStop();
  if (!thread_) return true;
  const bool ended = wait(timeoutMs, [this](uint32_t ms) { return thread_->join(ms); });
  if (!ended) trace("monitor", "still running at shutdown; left to end on its own");
  return ended;
}

// The stop event is tested between rounds, and `round` returns early when it is set, so no
// separate flag is needed.
void MonitorLoop::run() {
  trace("monitor", "started");
  while (!stopEvent_.isSet()) round();
  trace("monitor", "ended");
}

void MonitorLoop::round() {
  // The wait for the run event has no time limit; the stop event beside it is what lets shutdown
  // end it.
  platform::Waitable* gate[] = {&stopEvent_, &ports_.engine.runEvent};
  if (platform::waitForMultiple(gate, platform::kInfinite) != platform::kWaitObject0 + 1) return;
  // These handles own the events whose raw pointers go into `waits`, so they must live until that
  // wait has returned.
  auto binding = ports_.driver.bindingChangeEvent();
  auto media = ports_.driver.mediaEvent();
  auto address = ports_.driver.addrChangeEvent();
  // The pause on the stop event also paces the loop: returning at once would make `run` spin for
  // as long as the run event stays set.
  if (!binding || !media || !address) {
    // The channel is closed (teardown): nothing to wait for but the stop.
    stopEvent_.wait(kPollMs);
    return;
  }
  // The positions here are the case numbers of the switch below; a new event needs a change in
  // both places.
  platform::Waitable* waits[] = {&stopEvent_, binding.get(), media.get(), address.get()};
  const uint32_t r = platform::waitForMultiple(waits, kPollMs);
  if (r == platform::kWaitObject0) return;
  // Read after the wait, so the steps work with the adapter shown now and not the one shown when
  // the wait began. It can be null.
  AdapterEntry* shown = ports_.engine.currentAdapter.load();
  switch (r) {
    case platform::kWaitObject0 + 1:
      countWake(kBinding);
      send(monitor_message::kBindingsChanged);
      forgetTray();  // the binding change may have put the no-device icon and tip up
      break;
    case platform::kWaitObject0 + 2:
      countWake(kIndication);
      indicationStep(shown);
      break;
    case platform::kWaitObject0 + 3:
      countWake(kAddress);
      addressStep(shown);
      break;
    // Taken on the timeout and also on any other result the wait may give.
    default:
      countWake(kPoll);
      poll(shown);
      break;
  }
}

// The difference is unsigned, so it holds when the tick count wraps: from 0xFFFFF000 to 0x0000F000
// it is 65536 ms, which is over the minute. The summary is written by the first wake after the
// minute has passed and includes that wake.
void MonitorLoop::countWake(Cause cause) {
  ++wakes_[cause];
  const uint32_t now = ports_.clock.tickCount();
  if (now - minuteStart_ < kMinuteMs) return;
  trace("monitor.wake", "binding " + std::to_string(wakes_[kBinding]) + ", indication " +
                            std::to_string(wakes_[kIndication]) + ", address " + std::to_string(wakes_[kAddress]) +
                            ", poll " + std::to_string(wakes_[kPoll]));
  for (size_t slot = 0; slot < retryNotes_.size(); ++slot) {
    RetryNote& n = retryNotes_[slot];
    if (n.repeats == 0) continue;
    trace("monitor.retry", "adapter " + std::to_string(slot) + ": " + std::to_string(n.repeats) +
                               " more attempts this minute, each after " + std::to_string(n.wait) + " ms (repeat " +
                               std::to_string(n.repeat) + ")");
    // Only the count is cleared. Wait, repeat and flags stay, so an unchanged retry cycle remains
    // quiet in the next minute too.
    n.repeats = 0;
  }
  wakes_ = {};
  minuteStart_ = now;
}

// ---- Indication step

void MonitorLoop::indicationStep(AdapterEntry* shown) {
  netconfig::AdapterTable& table = ports_.engine.adapters();
  if (table.count() == 0) return;
  // The reply starts with a 32-bit record count and the records follow it; a reply shorter than
  // the count, or a count of 0, ends the step.
  std::vector<uint8_t> payload(4, 0);
  auto reply = ports_.driver.request("", driver::kFetchIndications, payload);
  if (!reply || reply->size() < 4) return;
  uint32_t records = 0;
  std::memcpy(&records, reply->data(), 4);
  if (records == 0) return;
  const size_t i = table.matchIndications(records, std::span<const uint8_t>(*reply).subspan(4));
  // An index at or past the table's size means that no adapter matched.
  if (i >= table.count()) return;
  AdapterEntry& a = table.at(i);
  // Refreshed before the branches below, which go by the entry's connection state and SSID.
  table.refreshAdapterQuick(a);
  showPriority();
  if (a.connected != 0 && a.wireless != 0) {
    connectedWireless(a, shown);
  } else if (a.connected != 0) {
    connectedWired(a);
  } else {
    disconnected(a, shown);
  }
}

// Three outcomes: outside exclusive mode the network is only noted and perhaps handed to IP
// support; a network the program did not choose makes it step back; otherwise the connect event is
// set and the main window is told.
void MonitorLoop::connectedWireless(AdapterEntry& a, AdapterEntry* shown) {
  a.lostTick = 0;
  a.powerSaving = 0;
  const std::string ssid = a.ssid.get();
  // Must come before `constructedSsid` is overwritten below: joining a network of another name is
  // what ends the ad hoc state.
  if (a.constructAdhoc != 0 && ssid != a.constructedSsid.get()) a.constructAdhoc = 0;
  withPage([&](MonitorPage& page) { page.showAdapterStatus(shown); });
  if (!exclusive()) {
    a.constructedSsid = ssid;
    if (ports_.options.ipSupportMode.load() != 0) post(monitor_message::kIpSupport, &a);
    return;
  }
  // This path returns before the connect event is set, so the join is not reported as the
  // program's own.
  if (ports_.store != nullptr && movedByAnotherClient(a)) {
    takeOver(a);
    ports_.store->markers().clearBoth();
    trace("monitor.marker", "both markers cleared: another client moved adapter " + std::to_string(indexOf(&a)));
    return;
  }
  std::string notice;
  if (!ssid.empty()) {
    // Compared with the previous name before that is replaced. Joining "Lab" twice without a loss
    // between gives the reconfigured notice, or none if `quietReconfigure` is set. After a loss
    // outside ad hoc, `disconnected` has emptied the name, so "Lab" gives the connected notice
    // again.
    if (ssid == a.constructedSsid.get()) {
      if (!ports_.engine.quietReconfigure.load()) notice = this->notice(kNoticeReconfigured, ssid);
    } else {
      notice = this->notice(kNoticeConnected, ssid);
    }
    a.constructedSsid = ssid;
  }
  // Set for an empty SSID too; in that case only the notice is left out.
  if (auto connect = ports_.driver.connectEvent()) connect->set();
  if (!notice.empty()) post(monitor_message::kInfoNotice, &a, notice);
  post(monitor_message::kNetworkRegained, &a);
}

void MonitorLoop::connectedWired(AdapterEntry& a) {
  a.encryption = ports_.clock.tickCount();  // the plug-in tick, read by the wired check
  std::string notice;
  // A built-in adapter with automatic wired switching on gets no notice; the plug-in message below
  // is posted either way.
  if (!(ports_.options.autoSwitch8023.load() != 0 && a.builtIn != 0)) notice = this->notice(kNoticeCable, "");
  if (auto connect = ports_.driver.connectEvent()) connect->set();
  if (!notice.empty()) post(monitor_message::kInfoNotice, &a, notice);
  post(monitor_message::kCablePlugged, &a);
}

void MonitorLoop::disconnected(AdapterEntry& a, AdapterEntry* shown) {
  withPage([&](MonitorPage& page) { page.showAdapterStatus(shown); });
  std::string notice;
  if (a.wireless != 0) {
    a.lostTick = ports_.clock.tickCount();
    // An ad hoc network keeps its name, so a later join of the same network is recognised in
    // `connectedWireless`.
    if (a.constructAdhoc == 0) a.constructedSsid = "";
    // Clearing this is what lets `retryTimer` arm on a later poll.
    a.profileInEffect = 0;
    // Outside exclusive mode the step ends here: no notice, and a TCP/IP step under way is not
    // cancelled.
    if (!exclusive()) return;
    notice = this->notice(kNoticeLost, "");
  } else {
    notice = this->notice(kNoticeCableOut, "");
    post(monitor_message::kCableUnplugged, &a);
  }
  if (a.tcpipInProgress != 0) {
    a.tcpipInProgress = 0;
    if (auto cancel = ports_.driver.tcpipCancelEvent()) cancel->set();
    trace("monitor", "adapter " + std::to_string(indexOf(&a)) + " lost its medium during TCP/IP: step cancelled");
  }
  post(monitor_message::kWarningNotice, &a, notice);
}

// While an apply of the program's own runs on `a`, the network `a` should be on is that
// apply's profile (`lastAppliedName`, set when it started). The markers say nothing about
// it then: the failed automatic apply that handed over to the next candidate has just
// demoted the active marker, and the off-profile test would compare the next
// candidate's network with the candidate that failed.
bool MonitorLoop::movedByAnotherClient(const AdapterEntry& a) const {
  // `ports_.store` is used without a test; `connectedWireless` checks it before calling. If an
  // apply runs but has no recorded name, the markers decide.
  const std::string applied = a.lastAppliedName.get();
  if (a.applying != 0 && !applied.empty()) return !ports_.store->ssidMatches(a.ssid.get(), applied);
  return ports_.store->isOffProfile(a);
}

// Leaves `switchName` nothing to return, so the retry timer cannot pull the adapter back. The
// profile name is emptied, the caller clears both markers, and for a built-in adapter manual
// switching bars the search for a candidate.
void MonitorLoop::takeOver(AdapterEntry& a) {
  if (a.builtIn != 0 && !manual()) {
    ports_.options.manualSwitch = 1;
    if (ports_.engine.isCurrent(&a) && ports_.showManualSwitch) ports_.showManualSwitch();
    trace("monitor.mode", "manual switching: another client moved adapter " + std::to_string(indexOf(&a)));
  }
  a.applyMode = 0;
  ports_.engine.setStatus(&a, kMsgOtherClient);
  a.profileName = "";
  a.lastAppliedName = "";
  a.applying = 0;
}

// ---- Address step

void MonitorLoop::requestAddressChange() {
  // One request yields one notification, so `addressStep` has to ask again after each change.
  if (auto address = ports_.driver.addrChangeEvent()) ports_.ipHelper.notifyAddrChange(address);
}

void MonitorLoop::addressStep(AdapterEntry* shown) {
  netconfig::AdapterTable& table = ports_.engine.adapters();
  // Reset, then request, then read: a change that arrives while the addresses are being read sets
  // the event again and is handled in a later round.
  if (auto address = ports_.driver.addrChangeEvent()) address->reset();
  if (table.count() == 0) return;
  requestAddressChange();
  // The index test drops a shown adapter that is no longer in the table.
  if (shown != nullptr && table.indexOf(shown) >= 0) {
    table.refreshAdapterQuick(*shown);
    table.readIpInfo(*shown);
    withPage([&](MonitorPage& page) {
      page.showAdapterStatus(shown);
      page.showIpLine(shown);
    });
    // A wired adapter whose address changes outside an apply loses its profile name and the list
    // is rebuilt; during an apply the name is kept.
    if (shown->applying == 0 && shown->wireless == 0) {
      shown->profileName = "";
      send(monitor_message::kRebuildList);
    }
  }
  // Spaces out bursts of address changes. Waiting on the stop event instead of sleeping lets
  // shutdown cut the pause short.
  stopEvent_.wait(kAddressPauseMs);
}

// ---- Poll

AdapterEntry* MonitorLoop::chooseTrayAdapter() {
  netconfig::AdapterTable& table = ports_.engine.adapters();
  AdapterEntry* t = table.primary();
  // The primary adapter is kept unless it is missing, disconnected or on an ad hoc network; then
  // the first connected one in table order takes over. With 0 as primary and only 2 connected, 2
  // is chosen. If none is connected the primary stays, so the result can be disconnected or null.
  if (t == nullptr || t->connected == 0 || (t->wireless != 0 && t->constructAdhoc != 0)) {
    for (size_t i = 0; i < table.count(); ++i) {
      if (table.at(i).connected != 0) {
        t = &table.at(i);
        break;
      }
    }
  }
  ports_.engine.trayAdapter = t;
  return t;
}

void MonitorLoop::poll(AdapterEntry* shown) {
  netconfig::AdapterTable& table = ports_.engine.adapters();
  if (table.count() == 0) return;
  // The exchange clears the flag as it reads it, so one request leads to one prompt.
  if (ports_.engine.conversionPromptPending.exchange(false)) post(monitor_message::kOfferConversion, nullptr);
  AdapterEntry* tray = chooseTrayAdapter();
  bool noneApplying = true;
  for (size_t i = 0; i < table.count(); ++i) {
    AdapterEntry& a = table.at(i);
    if (a.applying != 0) noneApplying = false;
    bool skipSpeed = false;
    if (a.wireless != 0) {
      pollWireless(a, shown, tray, skipSpeed);
    } else {
      pollWired(a, tray, skipSpeed);
    }
    if (!skipSpeed && a.connected != 0) linkSpeedStep(a, shown);
  }
  // The fastest-first message waits until no adapter is applying, which the loop above has just
  // established. While the priority is unknown, each poll asks for the line instead.
  if (ports_.engine.priorityKnown.load()) {
    if (ports_.options.devPriority.load() == 2 && noneApplying) send(monitor_message::kFastestFirst);
  } else {
    showPriority();
  }
}

void MonitorLoop::pollWireless(AdapterEntry& a, AdapterEntry* shown, AdapterEntry* tray, bool& skipSpeed) {
  if (&a == shown && exclusive() && !ports_.engine.listRebuildEvent.isSet() && a.applying == 0) {
    // `fetch_add` returns the old value, hence the added 1: with a limit of 4, the fourth counted
    // poll refreshes the column and starts again from 0.
    if (ports_.engine.rssiPollCounter.fetch_add(1) + 1 >= kSignalRefreshPolls) {
      ports_.engine.rssiPollCounter = 0;
      withPage([](MonitorPage& page) { page.refreshSignalColumn(); });
    }
  }
  const std::string name = shortAdapterName(a.description.get());
  if (a.connected != 0) {
    if (auto rssi = ports_.driver.queryOid(a.deviceName.get(), driver::kOid80211Rssi); rssi && rssi->size() >= 4) {
      // Signed, because signal strength is given in dBm and is normally negative.
      int32_t v = 0;
      std::memcpy(&v, rssi->data(), 4);
      a.rssi = v;
      withPage([&](MonitorPage& page) { page.drawSignal(v, &a == shown, &a == tray); });
    }
    if (&a == tray) {
      // A name can remain in the entry while its profile is not in effect, so the flag decides
      // whether it is shown.
      const std::string profile = a.profileInEffect != 0 ? a.profileName.get() : text(kMsgNotAvailable);
      showTrayTip(fillText(text(kTipWireless), {name, a.ssid.get(), profile}, a.linkSpeed / 100.0));
    }
  } else if (&a == tray) {
    showTrayIcon(kIconWirelessDown);
    showTrayTip(fillText(text(kTipWirelessDown), {name}));
  }
  // Runs for connected adapters as well: being on a network does not mean that a profile is in
  // effect.
  retryTimer(a, skipSpeed);
}

// An attempt that changed nothing (the same wait chosen again for the same repeat count,
// as when there is nothing to apply) is not traced again and again: such cycles are
// counted and told once a minute with the wake-up summary.
MonitorLoop::RetryNote* MonitorLoop::retryNote(const AdapterEntry& a) {
  // Null for an adapter outside the table or beyond the note slots; `retryTimer` then still works
  // but traces each cycle.
  const int slot = indexOf(&a);
  return slot >= 0 && static_cast<size_t>(slot) < retryNotes_.size() ? &retryNotes_[static_cast<size_t>(slot)]
                                                                       : nullptr;
}

// One step of a timer driven by the poll: the first call arms it, later calls compare the elapsed
// time, and when it runs out it is disarmed and the switch message posted, so the following poll
// can arm it again. Armed at tick 1000 with a wait of 5000, it does not fire at 6000 but at the
// first poll after that.
void MonitorLoop::retryTimer(AdapterEntry& a, bool& skipSpeed) {
  RetryNote* note = retryNote(a);
  if (a.profileInEffect != 0) {
    a.timerArmed = 0;
    if (note != nullptr) *note = RetryNote{};
    return;
  }
  if (!exclusive() || a.suspended != 0) {
    skipSpeed = true;
    return;
  }
  // During an apply the timer is neither armed nor allowed to fire, so no second attempt is
  // requested on top of it.
  if (a.applying != 0) return;
  const uint32_t now = ports_.clock.tickCount();
  if (a.timerArmed != 0) {
    // Worked out afresh at each poll, so a changed repeat count or power-saving state affects a
    // timer that is already armed.
    const uint32_t wait = retryWaitMs(a.applyRepeat, powerSavingOn());
    if (now - a.timerStart > wait) {
      if (note == nullptr || !note->same) {
        trace("monitor.retry", "adapter " + std::to_string(indexOf(&a)) + " attempt " +
                                   std::to_string(a.applyRepeat + 1) + " after " + std::to_string(wait) + " ms");
      }
      if (note != nullptr) note->attempted = true;
      a.timerArmed = 0;
      post(monitor_message::kSwitchTimer, &a);
    }
    return;
  }
  a.timerStart = now;
  a.timerArmed = 1;
  const uint32_t wait = retryWaitMs(a.applyRepeat, powerSavingOn());
  if (note != nullptr) {
    // Must be evaluated before the fields below are overwritten. A cycle is the same only if the
    // last one ran out with equal values: 5000 ms at repeat 0 twice is counted silently, while a
    // move to repeat 1 is traced.
    note->same = note->attempted && note->wait == wait && note->repeat == a.applyRepeat;
    note->attempted = false;
    note->wait = wait;
    note->repeat = a.applyRepeat;
    if (note->same) {
      ++note->repeats;
      return;
    }
  }
  trace("monitor.retry", "adapter " + std::to_string(indexOf(&a)) + " armed: wait " + std::to_string(wait) +
                             " ms (repeat " + std::to_string(a.applyRepeat) + ")");
}

void MonitorLoop::pollWired(AdapterEntry& a, AdapterEntry* tray, bool& skipSpeed) {
  // Only the tray's adapter has something to show here; the speed of other wired adapters is still
  // read by `poll`.
  if (&a != tray) return;
  const std::string name = shortAdapterName(a.description.get());
  if (a.connected != 0) {
    showTrayIcon(kIconCable);
    const std::string profile = a.profileName.get().empty() ? text(kMsgNotAvailable) : a.profileName.get();
    std::string tip = fillText(text(kTipCable), {name, profile});
    // A speed of 0 has not been read yet or is unknown, so the tip leaves it out.
    if (a.linkSpeed != 0) tip += fillText(text(kTipSpeed), {}, a.linkSpeed / 100.0);
    showTrayTip(tip);
  } else {
    showTrayIcon(kIconCableOut);
    showTrayTip(fillText(text(kTipCableOut), {name}));
    skipSpeed = true;
  }
}

// The priority line belongs to the adapter the main page shows: with none shown there is
// no line to show again, and the message would only wake the user-interface thread.
void MonitorLoop::showPriority() {
  if (ports_.engine.currentAdapter.load() != nullptr) send(monitor_message::kShowPriority);
}

// The tray is told only what changed: each change is a call the user-interface thread
// must wake up for, and the poll would otherwise repeat the same tip every 1500 ms.
void MonitorLoop::showTrayIcon(int icon) {
  if (!ports_.setTrayIcon || shownIcon_ == icon) return;
  shownIcon_ = icon;
  ports_.setTrayIcon(icon);
}

void MonitorLoop::showTrayTip(const std::string& tip) {
  if (!ports_.setTrayTip || shownTip_ == tip) return;
  shownTip_ = tip;
  ports_.setTrayTip(tip);
}

// An empty optional equals no value, so the next icon and tip are passed on even if they repeat
// the last ones.
void MonitorLoop::forgetTray() {
  shownIcon_.reset();
  shownTip_.reset();
}

void MonitorLoop::linkSpeedStep(AdapterEntry& a, AdapterEntry* shown) {
  auto speed = ports_.driver.queryOid(a.deviceName.get(), driver::kOidGenLinkSpeed);
  if (!speed || speed->size() < 4) return;
  uint32_t v = 0;
  std::memcpy(&v, speed->data(), 4);
  // The driver reports units of 100 bit/s and the entry keeps hundredths of a Mbit/s: 540000 is
  // stored as 5400 and shown as 54.0. Comparing after the division ignores changes too small to be
  // stored.
  if (v / 100 == a.linkSpeed) return;
  a.linkSpeed = v / 100;
  if (&a == shown) withPage([&](MonitorPage& page) { page.showLinkSpeed(shown); });
}

// ---- User-interface thread

void MonitorLoop::onWirelessConnected(AdapterEntry& a) {
  // Checks that the adapter is still on the active profile's network and applies the profile again
  // if not. A missing active marker or an unreadable profile ends it without an apply.
  if (a.suspended != 0 || a.applying != 0 || ports_.store == nullptr || ports_.worker == nullptr) return;
  std::string active;
  if (!ports_.store->markers().readActive(active)) return;
  profiles::ProfileRecord record;
  if (ports_.store->readForApply(active, a, record) != 0) return;
  const std::string want = record.wireless.ssid.get();
  if (a.connected != 0) {
    if (auto reply = ports_.driver.queryOid(a.deviceName.get(), driver::kOid80211Ssid); reply && reply->size() >= 4) {
      uint32_t length = 0;
      std::memcpy(&length, reply->data(), 4);
      // The reply holds a 32-bit length and then the name. The length is limited to 32 and to the
      // bytes present: a length of 40 in a 20-byte reply takes 16.
      const std::string have(reinterpret_cast<const char*>(reply->data()) + 4,
                             std::min<size_t>(length, std::min<size_t>(32, reply->size() - 4)));
      // Only the beginning has to fit: a profile for "Office" accepts "Office-2", and an empty
      // profile SSID accepts any network. A disconnected adapter or a failed query skips this test
      // and is applied again.
      if (have.compare(0, want.size(), want) == 0) return;
    }
  }
  trace("monitor", "adapter " + std::to_string(indexOf(&a)) + " left \"" + active + "\": applying it again");
  ports_.worker->start(active, a, 0);
}

// Picks the profile to apply; an empty name means start nothing. An adapter that is not built in
// uses its own profile name and never the markers. A built-in one takes the active marker first,
// then its own name in manual switching or a searched candidate in automatic. The store must not
// be null.
std::string MonitorLoop::switchName(AdapterEntry& a) {
  std::string name;
  if (a.builtIn == 0) {
    name = a.profileName.get();
    return a.powerSaving != 0 ? std::string() : name;
  }
  if (ports_.store->markers().readActive(name)) return name;
  if (manual()) {
    name = a.profileName.get();
    return a.powerSaving != 0 ? std::string() : name;
  }
  if (!ports_.store->findSwitchCandidate(a, name, -1)) return {};
  return name;
}

void MonitorLoop::onSwitchTimer(AdapterEntry& a) {
  // A disconnected adapter is first offered to the power-saving check; true from it ends the
  // attempt.
  if (a.connected == 0 && ports_.powerSavingCheck && ports_.powerSavingCheck(a)) return;
  if (!exclusive() || ports_.store == nullptr || ports_.worker == nullptr) return;
  const std::string name = switchName(a);
  if (name.empty()) return;
  ports_.worker->start(name, a, 0);
}

void MonitorLoop::onPowerEvent(uint32_t event) {
  if (!exclusive()) return;
  if (event != kResumeCritical && event != kResumeSuspend && event != kResumeAutomatic) return;
  trace("monitor", "resume (event " + std::to_string(event) + "): retry timers run out at the next poll");
  netconfig::AdapterTable& table = ports_.engine.adapters();
  for (size_t i = 0; i < table.count(); ++i) {
    AdapterEntry& a = table.at(i);
    if (a.wireless == 0) continue;
    a.applyRepeat = 0;
    a.lostTick = 0;
    // Dated back so that the wait for repeat 0 already counts as over at the next poll. If the
    // subtraction passes below 0 it wraps, and the unsigned difference in `retryTimer` still comes
    // out right.
    a.timerStart = ports_.clock.tickCount() - kResumeBackdateMs;
    a.timerArmed = 1;
    // The timers are reset for each wireless adapter; what follows is only for one that is idle,
    // without a profile, and not disconnected by the user.
    if (a.applying != 0 || a.profileInEffect != 0 || a.userStopped != 0) continue;
    if (a.builtIn != 0) {
      // In automatic switching `switchName` can search for a profile itself, so the markers are
      // left alone.
      if (!manual() || ports_.store == nullptr) continue;
      std::string name;
      if (!ports_.store->markers().readActive(name)) {
        if (!ports_.store->markers().readCandidate(name)) continue;
        ports_.store->markers().writeActive(name);
        trace("monitor.marker", "resume: candidate \"" + name + "\" made active");
      }
    } else if (a.profileName.get().empty()) {
      // `switchName` reads `profileName` for these adapters, so the last applied name is put back
      // for the retry. With neither name there is nothing to retry.
      if (a.lastAppliedName.get().empty()) continue;
      a.profileName = a.lastAppliedName.get();
    }
    if (a.powerSaving != 0 && ports_.restartRadio) {
      ports_.restartRadio(a);
      if (ports_.engine.isCurrent(&a)) ports_.engine.setStatus(&a, kMsgDisconnected);
    }
  }
}

// A toggle: `on` is the mode being entered. With no adapters only the option changes.
void MonitorLoop::setExclusiveMode() {
  const bool on = ports_.options.exclusiveMode.load() == 0;
  ports_.options.exclusiveMode = on ? 1 : 0;
  trace("monitor.mode", on ? "exclusive mode on" : "exclusive mode off");
  netconfig::AdapterTable& table = ports_.engine.adapters();
  if (table.count() == 0) return;
  AdapterEntry* shown = ports_.engine.currentAdapter.load();
  if (on) {
    bool started = false;
    for (size_t i = 0; i < table.count() && ports_.store != nullptr && ports_.worker != nullptr; ++i) {
      AdapterEntry& a = table.at(i);
      if (a.wireless == 0 || a.builtIn == 0) continue;
      std::string name;
      // In manual switching only the active marker counts; the search for a candidate belongs to
      // automatic switching.
      if (!ports_.store->markers().readActive(name) && !manual()) ports_.store->findSwitchCandidate(a, name, -1);
      if (!name.empty()) {
        ports_.worker->start(name, a, 0);
        started = true;
      }
      // Only the first built-in wireless adapter is considered, whether or not a profile was found
      // for it.
      break;
    }
    if (!started && shown != nullptr && shown->wireless != 0) {
      ports_.engine.setProfileLine(shown, text(kMsgNoProfile));
      ports_.engine.setStatus(shown, kMsgAddAndApply);
    }
  } else {
    // A TCP/IP step still under way is told to stop, since the program gives up managing the
    // adapters.
    if (auto cancel = ports_.driver.tcpipCancelEvent()) cancel->set();
    if (shown != nullptr && shown->wireless != 0) {
      ports_.engine.setProfileLine(shown, text(kMsgNotAvailable));
      ports_.engine.setStatus(shown, kMsgUnmanaged);
    }
  }
}

void MonitorLoop::disconnectButton(AdapterEntry& a) {
  if (a.wireless == 0) return;
  // Set before the radio restarts, so a retry that follows the lost link does not search for
  // another profile.
  ports_.options.manualSwitch = 1;
  if (ports_.showManualSwitch) ports_.showManualSwitch();
  trace("monitor.mode", "manual switching: Disconnect on adapter " + std::to_string(indexOf(&a)));
  if (ports_.restartRadio) ports_.restartRadio(a);
  ports_.engine.setStatus(&a, kMsgDisconnected);
  // With the active marker demoted, the name emptied below and manual switching on, `switchName`
  // has nothing to offer and retries start no apply.
  if (a.builtIn != 0 && ports_.store != nullptr) ports_.store->markers().demoteActive();
  a.profileName = "";
  // Keeps `onPowerEvent` from restoring a profile after a resume.
  a.userStopped = 1;
}

// ---- Helpers

std::string MonitorLoop::text(int n) const { return ports_.engine.catalogue().text(n); }

std::string MonitorLoop::notice(int n, std::string_view arg) const {
  return fillText(ports_.engine.catalogue().noticeText(n), {std::string(arg)});
}

int MonitorLoop::indexOf(const AdapterEntry* a) const { return ports_.engine.adapters().indexOf(a); }

void MonitorLoop::trace(const char* channel, const std::string& line) const { ports_.trace.add(channel, line); }

}  // namespace qrv::engine
