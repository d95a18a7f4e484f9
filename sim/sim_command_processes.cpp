/*
 * Runs a command line as a process object whose end is scheduled for later. start() parses the
 * arguments and posts an action for the command's duration; that action applies the effect to the
 * world and finishes the process with its exit code. The net commands differ: they act on the
 * service inside start(), and the posted action only reports the code already obtained. Each
 * process settles the race between its effect and a terminate with its own mutex.
 */
#include "sim/sim_command_processes.h"

#include "platform/service_manager.h"

#include <mutex>

namespace qrv::sim {

using namespace qrv::platform;
using Kind = ParsedCommand::Kind;

namespace {

// Locks are taken in one order, runMutex_ first and the clock's lock second. The clock's lock
// guards finished_ and code_.
class SimProcess final : public Process {
 public:
  SimProcess(Clock& clock, std::string name) : Process(clock, std::move(name)) {}

  // Returns false when the process has already ended, and the earlier exit code stays.
  bool terminate(uint32_t exitCode) override {
    std::lock_guard run(runMutex_);
    return finish(exitCode);
  }
  uint32_t exitCode() const override {
    std::lock_guard lk(clock_.lock());
    return finished_ ? code_ : kStillActive;
  }
  bool finished() const override {
    std::lock_guard lk(clock_.lock());
    return finished_;
  }

  /// Runs `body` (the command's effect) and ends with its code, unless terminated first.
  void complete(const std::function<uint32_t()>& body) {
    std::lock_guard run(runMutex_);
    if (finished()) return;
    // The body runs before finish() takes the clock's lock, so it can use the world and the trace
    // without holding it. Waiters wake only once the effect is complete.
    finish(body());
  }

 protected:
  // Reads finished_ without locking, so the caller must already hold the clock's lock.
  bool signalledLocked() const override { return finished_; }

 private:
  bool finish(uint32_t code) {
    std::lock_guard lk(clock_.lock());
    if (finished_) return false;
    finished_ = true;
    code_ = code;
    // The flag and code are set first, so a released waiter finds the final values.
    releaseWaitersLocked();
    return true;
  }

  std::mutex runMutex_;  // held while the effect runs, so a terminate waits for it
  bool finished_ = false;
  uint32_t code_ = kStillActive;
};

}  // namespace

uint32_t SimCommandProcesses::durationMs(const ParsedCommand& c) {
  const TimingSetup& t = world_.scenario().timing;
  switch (c.kind) {
    case Kind::Release: return t.ipconfigMs;
    case Kind::NetStop:
    // The extra millisecond puts the end after the service has settled even when netMs is 0. For
    // WZCSVC with netMs 200, stopMs 2000 and startMs 3000 this gives 3201, while a start settles
    // at 3000.
    case Kind::NetStart: return t.netMs + services_.transitionMs(c.service) + 1;
    case Kind::Invalid: return 100;
    default: return t.netshMs;
  }
}

std::shared_ptr<Process> SimCommandProcesses::start(const std::vector<std::string>& argv, uint32_t* error) {
  if (error != nullptr) *error = ERROR_SUCCESS;
  if (argv.empty()) {
    if (error != nullptr) *error = ERROR_INVALID_PARAMETER;
    return nullptr;
  }
  const ParsedCommand parsed = parseCommand(argv);
  const std::string text = commandLineText(argv);
  // An unknown program gives no process at all, whereas an invalid command of a known one does
  // start and later exits with 1.
  if (parsed.kind == Kind::Unknown) {
    world_.trace().add("command", text + " -> not found");
    if (error != nullptr) *error = ERROR_FILE_NOT_FOUND;
    return nullptr;
  }
  world_.trace().add("command", text);
  auto process = std::make_shared<SimProcess>(world_.scheduler().clock(), "process '" + parsed.program + "'");
  // net sends its control at once and then waits for the service to settle.
  const bool net = parsed.kind == Kind::NetStop || parsed.kind == Kind::NetStart;
  std::string netNote;
  // Starting the driver's service blocks here for its load time, before the caller gets the
  // process. The effect does not depend on the process living to its end.
  const uint32_t netCode = net ? runNet(parsed, netNote) : 0;
  // The action shares ownership of the process, so it can finish even if the caller has dropped
  // its pointer.
  world_.scheduler().post(durationMs(parsed), [this, process, parsed, text, net, netCode, netNote] {
    process->complete([&] {
      std::string note = netNote;
      const uint32_t code = net ? netCode : run(parsed, note);
      world_.trace().add("command", text + " -> exit " + std::to_string(code) + (note.empty() ? "" : " (" + note + ")"));
      return code;
    });
  });
  return process;
}

uint32_t SimCommandProcesses::run(const ParsedCommand& c, std::string& note) {
  // Checked before the rights, so a malformed command reports its own problem to any user.
  if (c.kind == Kind::Invalid) {
    note = c.problem;
    return 1;
  }
  if (!administrator_) {
    note = "access denied";
    return 1;
  }
  return runOnInterface(c, note);
}

uint32_t SimCommandProcesses::runOnInterface(const ParsedCommand& c, std::string& note) {
  World::Lock lock(world_);
  const bool all = c.kind == Kind::Release && c.interfaceName.empty();
  // The index -1 for "all" can only reach the Release case, because `all` is false for other
  // kinds.
  const int a = all ? -1 : world_.adapterByConnectionLocked(c.interfaceName);
  if (!all && a < 0) {
    note = "no interface named \"" + c.interfaceName + "\"";
    return 1;
  }
  switch (c.kind) {
    case Kind::AddressDhcp: world_.setDhcpLocked(a); return 0;
    case Kind::AddressStatic: world_.setFixedAddressLocked(a, c.address); return 0;
    case Kind::DnsDhcp: world_.setFixedDnsLocked(a, {}); return 0;
    case Kind::DnsStatic: world_.setFixedDnsLocked(a, {c.dns}); return 0;
    case Kind::Release: {
      bool any = false;
      for (size_t i = 0; i < world_.adaptersLocked().size(); ++i) {
        SimAdapter& ad = world_.adaptersLocked()[i];
        // Adapters that are absent, fixed or without a lease are skipped. One release is enough
        // for exit code 0: with three adapters and a single lease, the command succeeds.
        if ((all || static_cast<int>(i) == a) && ad.present && ad.dhcp && ad.lease) {
          world_.releaseLeaseLocked(static_cast<int>(i));
          any = true;
        }
      }
      if (!any) note = "no adapter is in the state permissible for this operation";
      return any ? 0 : 1;
    }
    default: return 1;
  }
}

uint32_t SimCommandProcesses::runNet(const ParsedCommand& c, std::string& note) {
  if (!administrator_) {
    note = "access denied";
    return 2;
  }
  // Success means the change was accepted; a posted stop or start may still be pending when this
  // returns.
  const uint32_t rc = c.kind == Kind::NetStop ? services_.stop(c.service) : services_.start(c.service);
  if (rc != ERROR_SUCCESS) {
    note = "service error " + std::to_string(rc);
    return 2;
  }
  return 0;
}

}  // namespace qrv::sim
