// Taking our wireless adapters from the system's wireless service, on the simulated
// notebook and the virtual clock: the managing test in each state of the service, the
// flags cleared bit for bit, and the bounds on a service stuck pending and on a command
// that never ends.

#include "netconfig/wireless_service.h"
#include "tests/sim/notebook_builder.h"
#include "tests/sim/sim_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qrv::netconfig {
namespace {

using namespace qrv::platform;
using sim::test::Notebook;

// Each GUID is used three times and must agree: in the notebook's text, in the adapter list given
// to the service, and in the registry key that flags() reads.
constexpr const char* kGuid1 = "{00000001-0000-0000-0000-000000000000}";
constexpr const char* kGuid2 = "{00000002-0000-0000-0000-000000000000}";

std::string wlan(const char* id, const char* guid, const std::string& extra) {
  return sim::test::NotebookBuilder()
      .adapter({.id = id, .guid = guid, .description = id, .kind = "wireless", .more = extra})
      .toml();
}

/// A notebook with two wireless adapters and the take-over over it.
struct Rig {
  // `services` goes straight under the [services] header. `more` comes after it, so it has to open
  // with a header of its own, such as [timing], or its keys would land among the services.
  Rig(const std::string& services, const std::string& flags1, const std::string& flags2 = "",
      const std::string& more = "")
      : book(wlan("wlan1", kGuid1, flags1) + wlan("wlan2", kGuid2, flags2) + "[services]\n" + services + "\n" + more),
        wzc(WirelessService::Ports{book.nb().serviceManager(), book.clock, *book.registry, book.nb().commands(),
                                   book.trace, [] { return std::vector<std::string>{kGuid1, kGuid2}; }}) {}

  /// The flags of an interface as stored, or -1 when absent.
  int64_t flags(const char* guid) {
    // A missing key and a missing value both give -1. The result is 64 bits wide so that stored
    // flags with the top bit set, such as 0xFFFF0001, stay positive and cannot be confused with
    // it.
    HKEY key = 0;
    if (book.registry->openKey(HKEY_LOCAL_MACHINE, std::string(kWzcInterfacesKey) + guid, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS) {
      return -1;
    }
    uint32_t v = 0, type = 0, size = 4;
    const LSTATUS rc = book.registry->queryValue(key, "ControlFlags", &type, reinterpret_cast<uint8_t*>(&v), &size);
    book.registry->closeKey(key);
    return rc == ERROR_SUCCESS ? int64_t{v} : -1;
  }
  // Gives 0 when the manager, the service or the query fails, so a comparison with a real state
  // then fails instead of reading an unset status.
  uint32_t state() {
    uint32_t error = 0;
    auto m = book.nb().serviceManager().openManager(kScManagerConnect, &error);
    auto s = m ? m->openService("WZCSVC", kServiceQueryStatus, &error) : nullptr;
    ServiceStatus st;
    return s && s->queryStatus(st, &error) ? st.currentState : 0;
  }

  // Must stay declared before wzc: members are built in this order, and wzc's ports are taken from
  // the finished notebook.
  Notebook book;
  WirelessService wzc;
};

// Bit 15 (0x8000) decides: 0x7FFF has every lower bit set and still counts as not managed. One
// managed adapter of the two is enough, but only while the service runs.
TEST(WirelessTakeover, ManagesOurAdaptersInEachStateOfTheService) {
  struct Case {
    const char* what;
    std::string services, flags1, flags2;
    bool manages;
  } cases[] = {
      {"running, first adapter managed", "wzcsvc = \"running\"", "wzc_managed = true", "", true},
      {"running, second adapter managed", "wzcsvc = \"running\"", "", "control_flags = 0x8000", true},
      {"running, no adapter managed", "wzcsvc = \"running\"", "control_flags = 0x7FFF", "", false},
      {"stopped, whatever the flags", "wzcsvc = \"stopped\"", "wzc_managed = true", "wzc_managed = true", false},
      {"absent", "wzcsvc = \"absent\"", "wzc_managed = true", "", false},
  };
  for (const Case& c : cases) {
    Rig rig(c.services, c.flags1, c.flags2);
    // Read before the question is asked, because asking must not write: clearing the bit is left
    // to the release.
    const int64_t before = rig.flags(kGuid1);
    EXPECT_EQ(rig.wzc.managesOurAdapters(), c.manages) << c.what;
    EXPECT_EQ(rig.flags(kGuid1), before) << c.what << ": the test changed a flag";
  }
}

TEST(WirelessTakeover, StuckStartPendingCountsAsNotRunningWithinTheBound) {
  // Started just before the test with a start that never completes.
  Rig rig("wzcsvc = \"stopped\"\nstart_ms = 100000000", "wzc_managed = true");
  // The start is sent directly to the service manager, so the service is already start pending
  // when the managing test first looks. At 100000000 ms the start cannot finish within either wait
  // below.
  uint32_t error = 0;
  auto m = rig.book.nb().serviceManager().openManager(kScManagerAllAccess, &error);
  auto s = m->openService("WZCSVC", kServiceAllAccess, &error);
  ASSERT_TRUE(s->start(&error));
  const uint64_t start = rig.book.clock.monotonicMs();
  EXPECT_FALSE(rig.wzc.managesOurAdapters());
  const uint64_t took = rig.book.clock.monotonicMs() - start;
  // The lower limit shows that the service was given its full time, the upper one that the wait
  // then ended. The 400 ms leave room for one 300 ms poll to overrun.
  EXPECT_GE(took, WirelessService::kPendingBoundMs);
  EXPECT_LE(took, WirelessService::kPendingBoundMs + 400);
  const uint64_t settleStart = rig.book.clock.monotonicMs();
  rig.wzc.waitUntilSettled();
  EXPECT_LE(rig.book.clock.monotonicMs() - settleStart, WirelessService::kPendingBoundMs + 400);
}

// Only 0x8000 may go: 0xFFFF8001 becomes 0xFFFF0001 and 0x00018000 becomes 0x00010000, while
// 0x7001 lacks the bit and stays as it is. The second adapter ends at 0x1F both with no flags
// given and with wzc_managed.
TEST(WirelessTakeover, ReleaseClearsOnlyTheManagingBit) {
  struct Case {
    const char* what;
    std::string flags1, flags2;
    int64_t after1, after2;
  } cases[] = {
      {"0x0000FFFF becomes 0x00007FFF", "control_flags = 0x0000FFFF", "", 0x7FFF, 0x1F},
      {"bits above 15 are kept", "control_flags = 0xFFFF8001", "control_flags = 0x00018000", 0xFFFF0001, 0x00010000},
      {"an interface not managed is left alone", "control_flags = 0x7001", "wzc_managed = true", 0x7001, 0x1F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig("wzcsvc = \"running\"\nstop_ms = 1500\nstart_ms = 1000", c.flags1, c.flags2);
    const uint64_t start = rig.book.clock.monotonicMs();
    EXPECT_EQ(rig.wzc.releaseAdapters(), WirelessService::Release::done);
    EXPECT_GE(rig.book.clock.monotonicMs() - start, 1500u);  // waited out the stop
    EXPECT_EQ(rig.flags(kGuid1), c.after1);
    EXPECT_EQ(rig.flags(kGuid2), c.after2);
    // Lets the restart finish: it takes 1000 ms by the scenario, and the release may return before
    // it is through.
    rig.book.run(2000);
    EXPECT_EQ(rig.state(), kServiceRunning);  // the service is left running
  }
}

// Each case pairs a result with a time window and a trace line, so a release that gives up too
// early fails as surely as one that hangs. With a command that never ends, two commands each cost
// 1000 ms plus the command bound: at the 60000 ms named in the trace, 2 x 61000 = 122000 ms, with
// 100 ms to spare.
TEST(WirelessTakeover, ReleaseWithinTheBoundsOfAStuckServiceOrCommand) {
  struct Case {
    const char* what;
    std::string services, timing;
    WirelessService::Release result;
    uint64_t minMs, maxMs;
    const char* traced;
  } cases[] = {
      {"stop pending for ever", "wzcsvc = \"running\"\nstop_ms = 100000000", "", WirelessService::Release::serviceStuck,
       WirelessService::kPendingBoundMs, WirelessService::kPendingBoundMs + 600, "still stop pending after 30000 ms"},
      {"no service: by commands", "wzcsvc = \"absent\"", "", WirelessService::Release::done, 2000, 8000,
       "\"net stop wzcsvc\" ended with"},
      {"no service and a command that never ends", "wzcsvc = \"absent\"", "[timing]\nnet_ms = 100000000",
       WirelessService::Release::commandStuck, 2 * (1000 + WirelessService::kCommandBoundMs),
       2 * (1000 + WirelessService::kCommandBoundMs) + 100, "\"net stop wzcsvc\" still running after 60000 ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(c.services, "control_flags = 0x0000FFFF", "", c.timing);
    const uint64_t start = rig.book.clock.monotonicMs();
    EXPECT_EQ(rig.wzc.releaseAdapters(), c.result);
    const uint64_t took = rig.book.clock.monotonicMs() - start;
    EXPECT_GE(took, c.minMs);
    EXPECT_LE(took, c.maxMs);
    // Holds for serviceStuck and commandStuck too: those results tell how the service or command
    // ended, not whether the flags were written.
    EXPECT_EQ(rig.flags(kGuid1), 0x7FFF) << "the flags are cleared in any case";
    EXPECT_TRUE(rig.book.traced(c.traced));
  }
}

// The callback stands for the progress window and may return without having called the work. The
// release must then do the work itself, yet not a second time when the window did run it.
TEST(WirelessTakeover, ReleaseWithProgressRunsTheWorkOnceWithOrWithoutTheWindow) {
  struct Case {
    const char* what;
    bool windowRunsWork;
    int windows;
  } cases[] = {{"the window runs it", true, 1}, {"the window could not be made", false, 1}};
  for (const Case& c : cases) {
    Rig rig("wzcsvc = \"running\"", "control_flags = 0x0000FFFF");
    int windows = 0;
    const auto release = rig.wzc.releaseWithProgress([&](const std::function<void()>& work) {
      // Counted apart from the work, so the case without a window still shows that one was asked
      // for, and just once.
      ++windows;
      if (c.windowRunsWork) work();
    });
    EXPECT_EQ(release, WirelessService::Release::done) << c.what;
    EXPECT_EQ(windows, c.windows) << c.what;
    EXPECT_EQ(rig.flags(kGuid1), 0x7FFF) << c.what;
    // The flags cannot reveal a second run, since clearing a cleared bit changes nothing. Each run
    // against a running service sends a stop, so the stop lines in the trace are counted instead.
    size_t stops = 0;
    for (const auto& l : rig.book.trace.channel("wzc")) stops += l == "wzc: stop sent" ? 1 : 0;
    EXPECT_EQ(stops, 1u) << c.what << ": the release ran once";
  }
}

}  // namespace
}  // namespace qrv::netconfig
