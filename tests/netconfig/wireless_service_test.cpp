/*
 * Runs WirelessService against a hand-made service manager and a virtual clock, so that its waits
 * can be checked to the millisecond without real time passing. A test scripts a series of service
 * states, and each status query takes the next one through the chain of manager, service and
 * query. The fakes keep a reference to the one script owner, so the position in the series and the
 * query count survive handles being closed and opened again. Elapsed time and query count together
 * show how often the code polled and when it gave up.
 */
#include "netconfig/wireless_service.h"
#include "platform/virtual_clock.h"

#include <gtest/gtest.h>

#include <deque>

namespace qrv::netconfig {
namespace {

using namespace qrv::platform;

// A service manager whose WZCSVC reports a scripted series of states.
struct ScriptedWzc : ServiceManager {
  std::deque<uint32_t> states;  // 0 = the query fails
  bool managerOpens = true;
  bool serviceExists = true;
  int queries = 0;

  struct Svc : Service {
    ScriptedWzc& o;
    explicit Svc(ScriptedWzc& owner) : o(owner) {}
    bool queryStatus(ServiceStatus& out, uint32_t* error) override {
      ++o.queries;
      // The last state is never popped, so it repeats for as long as the caller polls. With {start
      // pending, running} the first query gives start pending and every later one running. The
      // script must hold at least one state, since back() on an empty deque is undefined.
      const uint32_t s = o.states.size() > 1 ? o.states.front() : o.states.back();
      if (o.states.size() > 1) o.states.pop_front();
      if (s == 0) {
        *error = ERROR_INVALID_HANDLE;
        return false;
      }
      out.currentState = s;
      return true;
    }
    // Start and stop refuse without setting an error, so the state changes only by the script.
    bool start(uint32_t*) override { return false; }
    bool stop(ServiceStatus&, uint32_t*) override { return false; }
  };
  struct Scm : ServiceControlManager {
    ScriptedWzc& o;
    explicit Scm(ScriptedWzc& owner) : o(owner) {}
    std::unique_ptr<Service> openService(std::string_view name, uint32_t, uint32_t* error) override {
      // The name is compared exactly, case included; another spelling is answered as a missing
      // service.
      if (!o.serviceExists || name != "WZCSVC") {
        *error = ERROR_SERVICE_DOES_NOT_EXIST;
        return nullptr;
      }
      return std::make_unique<Svc>(o);
    }
  };
  std::unique_ptr<ServiceControlManager> openManager(uint32_t, uint32_t* error) override {
    if (!managerOpens) {
      *error = ERROR_ACCESS_DENIED;
      return nullptr;
    }
    return std::make_unique<Scm>(*this);
  }
};

// Two pending states cost two waits, 2 x 300 = 600 ms, and three queries. A missing service is
// waited for, 3000 ms with no query made, while a refused manager ends the wait at once.
TEST(WirelessService, WaitUntilSettledPollsEvery300Ms) {
  struct Case {
    const char* what;
    std::deque<uint32_t> states;
    bool managerOpens, serviceExists;
    uint64_t waitedMs;
    int queries;
  } cases[] = {
      {"already running", {kServiceRunning}, true, true, 0, 1},
      {"start pending twice, then running", {kServiceStartPending, kServiceStartPending, kServiceRunning}, true, true, 600, 3},
      {"stop pending, then stopped", {kServiceStopPending, kServiceStopped}, true, true, 300, 2},
      {"paused", {kServicePaused}, true, true, 0, 1},
      {"query fails while pending", {kServiceStartPending, 0}, true, true, 300, 2},
      {"service missing", {kServiceRunning}, true, false, 3000, 0},
      {"manager refused", {kServiceRunning}, false, true, 0, 0},
  };
  for (auto& c : cases) {
    VirtualClock clock;
    ScriptedWzc wzc;
    wzc.states = c.states;
    wzc.managerOpens = c.managerOpens;
    wzc.serviceExists = c.serviceExists;
    WirelessService(wzc, clock).waitUntilSettled();
    // The clock is new in each case, so its reading is the time waited.
    EXPECT_EQ(clock.monotonicMs(), c.waitedMs) << c.what;
    EXPECT_EQ(wzc.queries, c.queries) << c.what;
  }
}

TEST(WirelessService, IsRunningOnceSettled) {
  struct Case {
    std::deque<uint32_t> states;
    bool running;
  } cases[] = {
      {{kServiceStartPending, kServiceRunning}, true},
      {{kServiceStopPending, kServiceStopped}, false},
      {{kServicePaused}, false},
      {{0}, false},
  };
  for (auto& c : cases) {
    VirtualClock clock;
    ScriptedWzc wzc;
    wzc.states = c.states;
    // The first case is true only if the state is waited for: its first query still says start
    // pending.
    EXPECT_EQ(WirelessService(wzc, clock).isRunning(), c.running);
  }
  VirtualClock clock;
  ScriptedWzc missing;
  missing.serviceExists = false;
  // The script says running, so a false result can only come from the service not opening.
  missing.states = {kServiceRunning};
  EXPECT_FALSE(WirelessService(missing, clock).isRunning());
}

}  // namespace
}  // namespace qrv::netconfig
