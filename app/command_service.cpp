/*
 * Answers commands inside the running program from the engine, the adapter table and the profile
 * store, all reached through the view. handle parses the words and replies at once, except when an
 * apply has started. That reply waits in pending_ until applyCompleted reports the same adapter
 * and profile name, or until the destructor answers what is left. list and status both take the
 * profile in effect from asThePageShows, so they name the same one.
 */
#include "app/command_service.h"

#include "app/profile_listing.h"
#include "app/profile_transfer.h"
#include "engine/apply_worker.h"
#include "engine/power_saving.h"
#include "netconfig/adapter_table.h"
#include "platform/ipv4_dword.h"
#include "profiles/profile_list.h"
#include "ui/qrv3_view.h"
#include "ui/view_messages.h"

#include <chrono>
#include <cstdio>

namespace qrv::app {

namespace {

using engine::AdapterEntry;
using platform::ipv4DwordText;

const char* yes(bool b) { return b ? "true" : "false"; }

/// The retry of automatic switching an adapter waits for.
struct Retry {
  bool waiting = false;
  uint32_t attempt = 0;
  uint32_t seconds = 0;
};

// Counts down from the tick at which the timer was started. The subtraction is unsigned, so the
// elapsed time stays right when the tick count wraps past zero in between.
Retry retryOf(const AdapterEntry& a, const common::ProgramOptions& options, uint32_t now) {
  Retry r;
  // An armed timer counts as a retry only while no profile is in effect; otherwise the default
  // Retry, which waits for nothing, goes back.
  if (a.timerArmed == 0 || a.profileInEffect != 0) return r;
  const uint32_t wait = engine::retryWaitMs(a.applyRepeat, options.suspendNic.load() == 1);
  const uint32_t elapsed = now - a.timerStart;
  // A timer that is already overdue gives 0 here, where a plain subtraction would wrap to a huge
  // wait.
  const uint32_t left = wait > elapsed ? wait - elapsed : 0;
  r.waiting = true;
  r.attempt = a.applyRepeat + 1;
  // Rounded up, so that 0 appears only when no time is left: with a wait of 5000 ms and 3200 gone,
  // 1800 are left and 2 seconds are shown.
  r.seconds = (left + 999) / 1000;
  return r;
}

const char* priorityText(int query) {
  switch (query) {
    case 1: return "highest";
    case 2: return "lower";
    default: return "unknown";
  }
}

/// An adapter's state and the profile in effect on it, as the main page shows them.
struct Shown {
  std::string state;
  std::string profile;  ///< empty: none
};

// A wireless adapter's texts come straight from its entry, the profile name only while
// profileInEffect is set. A wired adapter's lines are worked out anew by wiredPageLines.
Shown asThePageShows(const engine::EngineState& engine, const AdapterEntry& a) {
  if (a.wireless != 0) return {a.statusText.get(), a.profileInEffect != 0 ? a.profileName.get() : std::string()};
  // A wired adapter's raw name may be out of date (its cable out, the profile edited or
  // renamed); the page's own lines say what is in effect.
  const auto catalogueText = [&engine](int n) { return std::string(engine.catalogue().text(n)); };
  // probeRunning is one flag for the whole engine, so it is applied only to the engine's current
  // adapter; any other wired adapter is shown as not being probed.
  const bool probing = engine.probeRunning.load() && &a == engine.currentAdapter.load();
  const profiles::WiredLines lines = profiles::wiredPageLines(a, probing, catalogueText);
  return {lines.status, lines.named ? lines.profile : std::string()};
}

// Builds the list entry that apply hands to the worker, from the stored values of one profile.
profiles::ProfileListEntry entryFor(profiles::ProfileStore& store, const std::string& name, uint32_t kind) {
  profiles::ProfileListEntry e;
  e.name = name;
  e.isWireless = kind;
  profiles::ListValues v;
  // A profile that cannot be listed still gives an entry, with its name and kind alone. This
  // function reports no error of its own, so the outcome is left to applyEntry.
  if (store.readForList(name, kind, v) != profiles::ListRead::listed) return e;
  e.order = static_cast<int32_t>(v.order);
  e.ssid = v.ssid;
  e.autoSwitch = v.autoSwitch;
  // Three fields have a double use chosen by kind: ad hoc, band and ibss for a wireless profile,
  // and DHCP, address and gateway for a wired one. kind must therefore match the adapter the entry
  // is meant for.
  e.unordered = kind != 0 ? v.constructAdhoc : v.dhcpIp;
  e.bandOrIp = kind != 0 ? v.band : v.ip;
  e.ibssOrGateway = kind != 0 ? v.ibss : v.gateway;
  return e;
}

}  // namespace

const char* applyResultText(uint32_t result) {
  using namespace engine::apply_result;
  // A result without its own case gets the general text. applyCompleted gives the number as well,
  // so such results can still be told apart.
  switch (result) {
    case kSuccess: return "applied";
    case kUnusable: return "the profile cannot be used on this adapter";
    case kAddressClash: return "the fixed address is another adapter's";
    case kExclusiveOff: return "the wireless network was set, but the program does not manage the adapter (TCP/IP skipped)";
    case kWirelessFailed: return "the wireless network could not be set";
    case kBusyOrTcpipFailed: return "the adapter is busy with another profile, or TCP/IP could not be set";
    case kMediaLost: return "stopped: the connection went while TCP/IP was set";
    default: return "the apply failed";
  }
}

CommandService::CommandService(ui::CQRV3View* view, common::ProgramOptions& options, platform::Clock& clock)
    : view_(view), options_(options), clock_(clock) {}

CommandService::~CommandService() {
  // Whoever still waits for an apply gets an answer now instead of sitting out its time limit.
  for (PendingApply& p : pending_) p.reply(CommandAnswer{kExitFailed, "quorvane: the program ended before the apply did\n"});
}

void CommandService::handle(const std::vector<std::string>& words, Reply reply) {
  CommandUse use;
  std::string error;
  // Parsed as the program's side, so export and import are refused here unless they come with
  // --handover.
  if (!parseCommand(words, &use, &error, CommandSide::program)) return reply(badUse(error, words.empty() ? "" : words[0]));
  // Help needs no window, so it is answered ahead of the view check. Everything after that check
  // may use view_ freely.
  if (use.help) return reply(CommandAnswer{kExitOk, commandUsage(use.command)});
  if (view_ == nullptr) return reply(CommandAnswer{kExitFailed, "quorvane: the program has no main window yet\n"});
  if (use.command == "list") return reply(list(use));
  if (use.command == "status") return reply(status(use));
  if (use.command == "export") return reply(exportProfiles(use));
  if (use.command == "import") return reply(importProfiles(use));
  // The reply is moved because it may have to outlive this call: a started apply keeps it in
  // pending_.
  apply(use, std::move(reply));
}

// Finds the adapter a command means, or returns null with `error` set. Without --adapter it is the
// one the main page shows, and the first in the table when none is shown.
AdapterEntry* CommandService::adapterFor(const CommandUse& use, std::string* error) {
  netconfig::AdapterTable& table = view_->engine().adapters();
  if (use.adapter) {
    // Only the upper bound needs a test, because parseCommand lets no number below 1 through. With
    // two adapters, 2 gives index 1 and 3 is refused.
    if (static_cast<size_t>(*use.adapter) > table.count()) {
      *error = "there is no adapter " + std::to_string(*use.adapter) + " (the program knows " +
               std::to_string(table.count()) + ")";
      return nullptr;
    }
    return &table.at(static_cast<size_t>(*use.adapter - 1));
  }
  AdapterEntry* a = view_->engine().currentAdapter.load();
  if (a == nullptr && table.count() > 0) a = &table.at(0);
  if (a == nullptr) *error = "the program knows no adapter";
  return a;
}

CommandAnswer CommandService::list(const CommandUse& use) {
  profiles::ProfileStore* store = view_->profileStore();
  if (store == nullptr) return CommandAnswer{kExitFailed, "quorvane: the program has no profile store (no machine key)\n"};
  // Left empty, kind lists the profiles of both kinds and inUse marks none; --adapter fills in
  // both from that adapter.
  std::optional<uint32_t> kind;
  std::string inUse;
  if (use.adapter) {
    std::string error;
    AdapterEntry* a = adapterFor(use, &error);
    if (a == nullptr) return badUse(error, "list");
    kind = a->kind();
    inUse = asThePageShows(view_->engine(), *a).profile;
  }
  return listAnswer(listProfiles(*store, kind, inUse), use.json);
}

CommandAnswer CommandService::status(const CommandUse& use) {
  netconfig::AdapterTable& table = view_->engine().adapters();
  // Read once, so that the countdowns of all adapters refer to the same moment.
  const uint32_t now = clock_.tickCount();
  const bool exclusive = options_.exclusiveMode.load() != 0;
  const bool automatic = options_.manualSwitch.load() == 0;
  const bool saving = options_.suspendNic.load() == 1;
  const AdapterEntry* shown = view_->engine().currentAdapter.load();
  std::string text;
  if (use.json) {
    text = "{\"version\":" + std::to_string(kJsonShapeVersion) + ",\"engine\":{\"managing\":" + yes(exclusive) +
           ",\"switching\":" + (automatic ? "\"automatic\"" : "\"manual\"") + ",\"powerSaving\":" + yes(saving) +
           "},\"adapters\":[";
  } else {
    text = std::string("engine: ") + (exclusive ? "manages the built-in wireless adapter" : "does not manage the wireless adapter") +
           ", " + (automatic ? "automatic" : "manual") + " switching, power saving " + (saving ? "on" : "off") + "\n";
  }
  for (size_t i = 0; i < table.count(); ++i) {
    const AdapterEntry& a = table.at(i);
    const Retry retry = retryOf(a, options_, now);
    // A wired adapter's status text alone may still say "In use" after the profile's
    // name was forgotten: the state is the page's status line.
    const auto [state, inEffect] = asThePageShows(view_->engine(), a);
    const char* priority = priorityText(view_->devicePriority().query(a));
    // linkSpeed is divided by 100 as a whole number, so 5400 gives 54 and 550 gives 5. An adapter
    // that is not connected shows 0, whatever speed its entry still holds.
    const std::string speed = a.connected != 0 ? std::to_string(a.linkSpeed / 100) : "0";
    if (use.json) {
      // The comma goes before each object but the first. What does not apply is written as null
      // rather than left out, so every adapter's object has the same keys.
      text += std::string(i ? "," : "") + "{\"number\":" + std::to_string(i + 1) +
              ",\"description\":" + jsonString(a.description.get()) + ",\"kind\":" + (a.wireless ? "\"wireless\"" : "\"wired\"") +
              ",\"shown\":" + yes(&a == shown) + ",\"connected\":" + yes(a.connected != 0) +
              ",\"state\":" + jsonString(state) + ",\"speedMbps\":" + speed +
              ",\"address\":" + jsonString(ipv4DwordText(a.ipAddress)) +
              ",\"network\":" + (a.wireless ? jsonString(a.ssid.get()) : "null") +
              ",\"channel\":" + (a.wireless ? std::to_string(a.channel) : "null") +
              ",\"signalDbm\":" + (a.wireless && a.rssi != -1 ? std::to_string(a.rssi) : "null") +
              ",\"priority\":" + jsonString(priority) +
              ",\"profile\":" + (inEffect.empty() ? "null" : jsonString(inEffect)) +
              ",\"applying\":" + yes(a.applying != 0) + ",\"retry\":" +
              (retry.waiting ? "{\"attempt\":" + std::to_string(retry.attempt) + ",\"seconds\":" + std::to_string(retry.seconds) + "}"
                             : std::string("null")) +
              "}";
      continue;
    }
    text += "adapter " + std::to_string(i + 1) + (&a == shown ? " (shown)" : "") + ": " + a.description.get() + " [" +
            (a.wireless ? "wireless" : "wired") + "]\n";
    // An empty state falls back to the bare connection flag, so the line is never blank.
    text += "  state:    " + (state.empty() ? std::string(a.connected ? "connected" : "not connected") : state) + "\n";
    text += "  speed:    " + speed + " Mbps\n";
    text += "  address:  " + ipv4DwordText(a.ipAddress) + "\n";
    if (a.wireless != 0) {
      text += "  network:  " + (a.ssid.get().empty() ? std::string("-") : a.ssid.get()) + "\n";
      text += "  channel:  " + (a.channel != 0 ? std::to_string(a.channel) : std::string("-")) + "\n";
      // An rssi of -1 stands for no reading: a dash here and null in the JSON form.
      text += "  signal:   " + (a.rssi != -1 ? std::to_string(a.rssi) + " dBm" : std::string("-")) + "\n";
    }
    text += std::string("  priority: ") + priority + "\n";
    text += "  profile:  " + (inEffect.empty() ? std::string("none") : inEffect) + (a.applying ? " (applying)" : "") + "\n";
    if (retry.waiting) {
      text += "  retry:    attempt " + std::to_string(retry.attempt) + " in " + std::to_string(retry.seconds) + " s\n";
    }
  }
  // Closes the adapters array and the outer object opened before the loop; with no adapter the
  // array is empty and the text still valid JSON.
  if (use.json) text += "]}";
  return CommandAnswer{kExitOk, text + "\n"};
}

// use.json has no effect here. The client reads the document back with readProfileFile, writes the
// file and then makes its own answer, as JSON or plain text.
CommandAnswer CommandService::exportProfiles(const CommandUse& use) {
  profiles::ProfileStore* store = view_->profileStore();
  if (store == nullptr) return CommandAnswer{kExitFailed, "quorvane: the program has no profile store (no machine key)\n"};
  // The document itself: the command line writes it to its file.
  return CommandAnswer{kExitOk, writeProfileFile(gatherProfiles(*store, use.withKeys))};
}

CommandAnswer CommandService::importProfiles(const CommandUse& use) {
  profiles::ProfileStore* store = view_->profileStore();
  if (store == nullptr) return CommandAnswer{kExitFailed, "quorvane: the program has no profile store (no machine key)\n"};
  // Checked again here: the store takes nothing the editor would refuse.
  ProfileFile file;
  std::vector<FileProblem> problems;
  // Any problem ends the import before the store is touched. The label stands where a file name
  // would, since the program is never told the path.
  if (!readProfileFile(use.document, file, problems)) return problemsAnswer("(handed over)", problems, use.json);
  // The app:: is needed: inside this class the plain name finds the member function, which hides
  // the free one.
  const ImportOutcome outcome = app::importProfiles(*store, file, use.replace);
  // The main page's list shows what was written, as after the editor's save.
  if (outcome.written) view_->send(ui::kMsgRebuildList, 0, 0);
  return importAnswer(outcome, use.json);
}

void CommandService::apply(const CommandUse& use, Reply reply) {
  engine::ApplyWorker* worker = view_->applyWorker();
  profiles::ProfileStore* store = view_->profileStore();
  // Both are needed: the store to read the profile's values and the worker to apply them.
  if (worker == nullptr || store == nullptr) {
    return reply(CommandAnswer{kExitFailed, "quorvane: the program cannot apply profiles (no machine key)\n"});
  }
  std::string error;
  AdapterEntry* a = adapterFor(use, &error);
  if (a == nullptr) return reply(badUse(error, "apply"));
  // The Apply button is disabled while the adapter applies a profile: a second worker
  // on the adapter would undo the first one's steps.
  if (a->applying != 0) return reply(notStartedAnswer(use.name, *a, engine::ApplyWorker::EntryStart::applying));
  // Entered before the worker is called, so that a completion reported before applyEntry returns
  // already finds its reply here.
  pending_.push_back(PendingApply{a, use.name, use.json, std::move(reply)});
  // The wired check's question lets other work run: an apply may begin meanwhile.
  const engine::ApplyWorker::EntryStart started = worker->applyEntry(entryFor(*store, use.name, a->kind()), *a);
  if (started != engine::ApplyWorker::EntryStart::started) {
    Reply r = std::move(pending_.back().reply);
    pending_.pop_back();
    r(notStartedAnswer(use.name, *a, started));
  }
}

CommandAnswer CommandService::notStartedAnswer(const std::string& name, const AdapterEntry& a,
                                               engine::ApplyWorker::EntryStart why) const {
  using Why = engine::ApplyWorker::EntryStart;
  // indexOf counts from 0 and users count from 1, so the number matches what status prints and
  // --adapter takes.
  const std::string number = std::to_string(view_->engine().adapters().indexOf(&a) + 1);
  std::string reason;
  switch (why) {
    case Why::declined: reason = "the wired check failed and the program was told not to go on"; break;
    case Why::unplugged: reason = "the wired check failed and the cable of adapter " + number + " was out"; break;
    case Why::applying: reason = "adapter " + number + " is applying a profile; try again when it is done"; break;
    case Why::ending: reason = "the program is ending"; break;
    case Why::started: reason = "the apply started"; break;  // not a refusal; never asked for
  }
  return CommandAnswer{kExitFailed, "quorvane: " + name + " was not applied: " + reason + "\n"};
}

// Finds the command that waits for this apply and answers it. An apply that matches no waiting
// command, such as one begun from the main page, passes through without effect.
void CommandService::applyCompleted(const engine::ApplyRequest& request, uint32_t result) {
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    // Adapter and name must both match, since the same profile may be under way on another
    // adapter. Of several equal entries the oldest is answered, and only that one.
    if (it->adapter != request.requestAdapter || it->name != request.requestName) continue;
    // The entry is moved out and erased before the reply is called, so pending_ is already up to
    // date if the reply leads to another command. The iterator is not used after the erase.
    PendingApply done = std::move(*it);
    pending_.erase(it);
    const int number = view_->engine().adapters().indexOf(done.adapter) + 1;
    // Only kSuccess counts. An apply that set the wireless network but skipped TCP/IP is reported
    // as failed too, with exit status 1 and its own text.
    const bool ok = result == engine::apply_result::kSuccess;
    std::string text;
    if (done.json) {
      text = "{\"version\":" + std::to_string(kJsonShapeVersion) + ",\"profile\":" + jsonString(done.name) +
             ",\"adapter\":" + std::to_string(number) + ",\"success\":" + yes(ok) + ",\"result\":" +
             std::to_string(result) + ",\"text\":" + jsonString(applyResultText(result)) +
             ",\"state\":" + jsonString(done.adapter->statusText.get()) + "}\n";
    } else {
      text = ok ? "applied " + done.name + " to adapter " + std::to_string(number) + "\n"
                : "quorvane: " + done.name + " was not applied to adapter " + std::to_string(number) + ": " +
                      applyResultText(result) + " (result " + std::to_string(result) + ")\n";
      // The plain text adds the adapter's state only to a failure, and only when there is one; the
      // JSON form carries it in both cases.
      if (!ok && !done.adapter->statusText.get().empty()) text += "  state: " + done.adapter->statusText.get() + "\n";
    }
    done.reply(CommandAnswer{ok ? kExitOk : kExitFailed, text});
    return;
  }
}

}  // namespace qrv::app
