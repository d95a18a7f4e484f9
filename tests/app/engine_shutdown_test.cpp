// The shutdown's bounded waits: a thread of the engine that is still busy when its bound
// runs out is left to end on its own, and when it does it must find everything it uses
// still alive (run under the address sanitizer, scripts/sanitize.sh, to see it).

#include "tests/app/startup_fixture.h"

#include "ui/qrv3_view.h"

namespace qrv::app::testing {
namespace {

/// A built-in wireless adapter on the network "office" and its fixed-address profile
/// Office; the system's address command takes far longer than any wait of the shutdown.
std::string slowNotebook(const std::string& options, const std::string& timeline) {
  return officeLan()
      .timing("netsh_ms = 40000")
      .network(officeNetwork())
      .adapter(builtInWireless())
      .markers("active_profile = \"Office\"")
      .options("manual_switch = 1\n" + options)
      .profile(officeProfile(kOfficeFixedAddress))
      .toml() +
         timeline;
}

class EngineShutdownTest : public StartupTest {
 protected:
  /// The index of the first trace line at or after `from` that contains `text`; npos when none.
  size_t lineOf(const std::string& text, size_t from = 0) const {
    const std::vector<std::string> all = trace_.lines();
    for (size_t i = from; i < all.size(); ++i) {
      if (all[i].find(text) != std::string::npos) return i;
    }
    return std::string::npos;
  }
};

// An apply worker and an IP-support run, each busy in the TCP/IP step when the program
// ends: the shutdown gives up on them after its bound, and each still ends its run
// afterwards (its status texts, its trace line) on objects that are still alive.
TEST_F(EngineShutdownTest, AThreadOutlivingItsBoundEndsOnLiveObjects) {
  struct Case {
    const char* name;
    const char* options;
    std::string timeline;
    const char* leftRunning;  // the shutdown's line about the thread it left
    const char* endLine;      // the thread's own last line
  };
  const Case cases[] = {
      {"apply worker", "exclusive_mode = 1", "", "apply: a worker is still running at shutdown",
       "apply: end adapter 0 \"Office\""},
      {"ip support", "exclusive_mode = 0\nip_support_mode = 1",
       timelineAt(2000, "wzc_join", "adapter = \"wlan\"\nnetwork = \"office\""),
       "ipsupport: a run is still working at shutdown", "ipsupport: end adapter 0 \"Office\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    restart();
    const size_t from = trace_.lines().size();
    ASSERT_EQ(start(slowNotebook(c.options, c.timeline)), StartResult::running);
    runFor(8000);  // the thread is inside the address command now
    ASSERT_EQ(lineOf(c.endLine, from), std::string::npos) << "the thread ended before the shutdown";
    program_->ExitInstance();
    const size_t left = lineOf(c.leftRunning, from);
    ASSERT_NE(left, std::string::npos) << "the thread ended within the shutdown's bound";
    clock_.sleep(600000);  // the commands end; so does the thread left running
    EXPECT_NE(lineOf(c.endLine, left), std::string::npos);
    program_.reset();
  }
}

}  // namespace
}  // namespace qrv::app::testing
