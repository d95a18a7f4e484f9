/*
 * Finds out whether the Windows service wzcsvc manages the program's wireless adapters, and takes
 * them away from it. The check needs a running service and an interface whose ControlFlags carry
 * the managing bit. The release stops the service, clears that bit for each interface and starts
 * the service again, through the service manager or, where the service cannot be opened, through
 * net commands. Waits for a service state or a command are bounded, and running into a bound is
 * reported as a stuck service or command.
 */
#include "netconfig/wireless_service.h"

#include "platform/sync.h"

namespace qrv::netconfig {

using namespace qrv::platform;

namespace {
constexpr uint32_t kSettlePollMs = 300;
constexpr uint32_t kStopPollMs = 500;
constexpr uint32_t kUnopenedWaitMs = 3000;
constexpr uint32_t kCommandDelayMs = 1000;
constexpr uint32_t kUnendedExitCode = 1;

bool unsettled(uint32_t state) {
  // Tests for the settled states instead of the pending ones, so an unknown state is waited on as
  // well.
  return state != kServiceStopped && state != kServiceRunning && state != kServicePaused;
}
bool stopPending(uint32_t state) { return state == kServiceStopPending; }

std::string stateName(uint32_t state) {
  switch (state) {
    case kServiceStopped: return "stopped";
    case kServiceStartPending: return "start pending";
    case kServiceStopPending: return "stop pending";
    case kServiceRunning: return "running";
    case kServicePaused: return "paused";
    default: return "state " + std::to_string(state);
  }
}

std::string hexWord(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", v);
  return text;
}
}  // namespace

// For callers that only ask about the service's state: the registry and command ports, which the
// release needs, are not supplied here.
WirelessService::WirelessService(ServiceManager& services, Clock& clock) : services_(services), clock_(clock) {}

WirelessService::WirelessService(Ports ports)
    : services_(ports.services),
      clock_(ports.clock),
      registry_(&ports.registry),
      commands_(&ports.commands),
      trace_(&ports.trace),
      wirelessGuids_(std::move(ports.wirelessGuids)) {}

void WirelessService::trace(const std::string& text) {
  // The two-argument constructor supplies no trace, hence the test.
  if (trace_ != nullptr) trace_->add("wzc", text);
}

bool WirelessService::pollWhile(Service& service, ServiceStatus& status, uint32_t pollMs,
                                bool (*pending)(uint32_t), bool* stuck) {
  // Returns true only when the service has left the pending states; status then holds the state it
  // reached. A failed query and the time bound both return false, and only the bound sets stuck,
  // so the caller can tell them apart.
  uint32_t error = 0;
  const uint64_t start = clock_.monotonicMs();
  for (;;) {
    if (!service.queryStatus(status, &error)) return false;
    // Checked before the first sleep, so a service that is already settled costs no delay.
    if (!pending(status.currentState)) return true;
    if (clock_.monotonicMs() - start >= kPendingBoundMs) {
      trace("still " + stateName(status.currentState) + " after " + std::to_string(kPendingBoundMs) + " ms: not waiting longer");
      if (stuck != nullptr) *stuck = true;
      return false;
    }
    clock_.sleep(pollMs);
  }
}

void WirelessService::waitUntilSettled() {
  uint32_t error = 0;
  auto manager = services_.openManager(kScManagerEnumerateService, &error);
  if (!manager) return;
  auto service = manager->openService(kWirelessServiceName, kServiceAllAccess, &error);
  if (!service) {
    // The manager handle is closed before the wait, not held open for its 3 seconds.
    manager.reset();
    clock_.sleep(kUnopenedWaitMs);
    return;
  }
  ServiceStatus status;
  pollWhile(*service, status, kSettlePollMs, unsettled, nullptr);
}

bool WirelessService::isRunning() {
  uint32_t error = 0;
  auto manager = services_.openManager(kScManagerAllAccess, &error);
  if (!manager) return false;
  auto service = manager->openService(kWirelessServiceName, kServiceAllAccess, &error);
  if (!service) return false;
  ServiceStatus status;
  // The state is looked at only after a successful poll; otherwise it might be a pending one.
  return pollWhile(*service, status, kSettlePollMs, unsettled, nullptr) && status.currentState == kServiceRunning;
}

// ---- The per-interface flags.

bool WirelessService::readFlags(const std::string& guid, uint32_t& flags) {
  HKEY key = 0;
  if (registry_->openKey(HKEY_LOCAL_MACHINE, std::string(kWzcInterfacesKey) + guid, KEY_QUERY_VALUE | KEY_SET_VALUE,
                         &key) != ERROR_SUCCESS) {
    return false;
  }
  uint32_t type = 0;
  uint32_t size = sizeof flags;
  const LSTATUS rc = registry_->queryValue(key, "ControlFlags", &type, reinterpret_cast<uint8_t*>(&flags), &size);
  registry_->closeKey(key);
  // The value counts only as a 4-byte REG_DWORD; with another type or size, flags would hold
  // something else or be partly filled.
  return rc == ERROR_SUCCESS && type == REG_DWORD && size == sizeof flags;
}

bool WirelessService::managesOurAdapters() {
  if (!isRunning()) return false;
  // Without a GUID source the list is empty and the answer is false. The first managed interface
  // settles it, and the rest are not read.
  for (const std::string& guid : wirelessGuids_ ? wirelessGuids_() : std::vector<std::string>{}) {
    uint32_t flags = 0;
    if (readFlags(guid, flags) && (flags & kWzcManagesFlag) != 0) {
      trace("manages " + guid + " (ControlFlags " + hexWord(flags) + ")");
      return true;
    }
  }
  return false;
}

void WirelessService::clearFlags() {
  for (const std::string& guid : wirelessGuids_ ? wirelessGuids_() : std::vector<std::string>{}) {
    HKEY key = 0;
    if (registry_->openKey(HKEY_LOCAL_MACHINE, std::string(kWzcInterfacesKey) + guid, KEY_QUERY_VALUE | KEY_SET_VALUE,
                           &key) != ERROR_SUCCESS) {
      // An interface whose key cannot be opened is passed over, so the others are still cleared.
      continue;
    }
    uint32_t flags = 0, type = 0, size = sizeof flags;
    if (registry_->queryValue(key, "ControlFlags", &type, reinterpret_cast<uint8_t*>(&flags), &size) == ERROR_SUCCESS &&
        type == REG_DWORD && size == sizeof flags && (flags & kWzcManagesFlag) != 0) {
      // Only the managing bit is removed; the other flags are written back as read. Values without
      // the bit are not written at all.
      const uint32_t cleared = flags & ~kWzcManagesFlag;
      if (registry_->setValue(key, "ControlFlags", REG_DWORD, reinterpret_cast<const uint8_t*>(&cleared),
                              sizeof cleared) == ERROR_SUCCESS) {
        registry_->flush(key);
        trace("ControlFlags of " + guid + " " + hexWord(flags) + " -> " + hexWord(cleared));
      }
    }
    registry_->closeKey(key);
  }
}

// ---- The release.

bool WirelessService::runNet(std::string_view verb) {
  // Each command is preceded by a 1-second pause, so a release by commands takes at least 2
  // seconds.
  clock_.sleep(kCommandDelayMs);
  const std::vector<std::string> argv = {"net", std::string(verb), "wzcsvc"};
  uint32_t error = 0;
  const auto process = commands_->start(argv, &error);
  if (!process) {
    trace("\"" + commandLineText(argv) + "\" not started (error " + std::to_string(error) + ")");
    return true;  // the next step runs anyway
  }
  // A command that ends counts as success here whatever its exit code, which is only traced.
  if (waitForSingle(*process, kCommandBoundMs) == kWaitObject0) {
    trace("\"" + commandLineText(argv) + "\" ended with " + std::to_string(process->exitCode()));
    return true;
  }
  process->terminate(kUnendedExitCode);
  trace("\"" + commandLineText(argv) + "\" still running after " + std::to_string(kCommandBoundMs) + " ms: ended");
  return false;
}

WirelessService::Release WirelessService::releaseWithProgress(
    const std::function<void(const std::function<void()>&)>& window) {
  // The window may return without calling the function it is given. ran records whether it did,
  // and if not, the release runs directly. The function refers to local variables, so the window
  // must call it before returning, not later.
  bool ran = false;
  Release release = Release::done;
  if (window) {
    window([&] {
      ran = true;
      release = releaseAdapters();
    });
  }
  return ran ? release : releaseAdapters();
}

WirelessService::Release WirelessService::releaseAdapters() {
  uint32_t error = 0;
  auto manager = services_.openManager(kScManagerConnect, &error);
  // Asks for just the rights used below: querying the state, stopping and starting.
  auto service = manager ? manager->openService(kWirelessServiceName, kServiceQueryStatus | kServiceStart | kServiceStop,
                                                &error)
                         : nullptr;
  if (!service) {
    trace("service not available: by commands");
    const bool stopped = runNet("stop");
    clearFlags();
    // The start is tried even after a stop command that had to be ended, so the service is not
    // left stopped on that account.
    const bool started = runNet("start");
    return stopped && started ? Release::done : Release::commandStuck;
  }
  ServiceStatus status;
  // The flags are cleared between stop and start, so a service that did stop finds them changed
  // when it starts. A refused stop skips only the waiting; clearing and starting still follow.
  const bool sent = service->stop(status, &error);
  trace(sent ? "stop sent" : "stop refused (error " + std::to_string(error) + ")");
  bool stuck = false;
  if (sent && pollWhile(*service, status, kStopPollMs, stopPending, &stuck)) trace(stateName(status.currentState));
  clearFlags();
  const bool started = service->start(&error);
  trace(started ? "start sent" : "start refused (error " + std::to_string(error) + ")");
  // Only a stop that outlasts the time bound is reported as stuck. A refused stop or start appears
  // in the trace, while the result is still done.
  return stuck ? Release::serviceStuck : Release::done;
}

}  // namespace qrv::netconfig
