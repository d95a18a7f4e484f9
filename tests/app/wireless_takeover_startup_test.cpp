// The take-over from the system's wireless service as the program does it: at start-up
// while exclusive mode is on (in the "Initializing..." window, or silently when started
// at log-on) and when the management switch turns exclusive mode on.

#include "tests/app/startup_fixture.h"

#include "framework/messages.h"
#include "ui/view_messages.h"

namespace qrv::app::testing {
namespace {

using namespace qrv::framework;

// The key flags() reads ControlFlags from. Its GUID has to be the one the scenario gives the
// wireless adapter, or the open fails and flags() returns -1.
constexpr const char* kWlanKey =
    "SOFTWARE\\Microsoft\\WZCSVC\\Parameters\\Interfaces\\{5C8A1E2B-3F4D-4E6A-9B7C-1D2E3F405162}";

/// The start-up notebook with the wireless adapter under the system's wireless service
/// (`managed`) or not, `services` for that service, and exclusive mode on or off.
std::string scenario(int exclusive, const std::string& services, bool managed = true) {
  return notebookParts("", "", managed ? "control_flags = 0x0001801F" : "control_flags = 0x0000001F")
      .options("exclusive_mode = " + std::to_string(exclusive))
      .then("[services]\n" + services);
}

class WirelessTakeoverStartup : public StartupTest {
 protected:
  /// Lines of `channel` holding `text` so far (the trace runs on across restarts).
  size_t count(const char* channel, const std::string& text) const {
    size_t n = 0;
    for (const auto& l : traced(channel)) n += l.find(text) != std::string::npos ? 1 : 0;
    return n;
  }
  // A missing key or value gives -1. The 64-bit result keeps that apart from a stored 0xFFFFFFFF,
  // which comes back as 4294967295.
  int64_t flags() {
    platform::HKEY key = 0;
    if (registry_->openKey(platform::HKEY_LOCAL_MACHINE, kWlanKey, platform::KEY_QUERY_VALUE, &key) !=
        platform::ERROR_SUCCESS) {
      return -1;
    }
    uint32_t v = 0, type = 0, size = 4;
    const auto rc = registry_->queryValue(key, "ControlFlags", &type, reinterpret_cast<uint8_t*>(&v), &size);
    // Closed before the result is judged, so a failed query releases the key too.
    registry_->closeKey(key);
    return rc == platform::ERROR_SUCCESS ? int64_t{v} : -1;
  }
};

TEST_F(WirelessTakeoverStartup, AtStartUp) {
  struct Case {
    const char* what;
    int exclusive;
    std::string services;
    bool managed;
    std::string commandLine;
    bool window;
    // The take-over clears 0x8000 and leaves the other bits: 0x0001801F becomes 0x0001001F. The
    // cases that are left alone expect their starting value.
    int64_t flagsAfter;
  } cases[] = {
      {"exclusive, managed: in the window", 1, "wzcsvc = \"running\"", true, "quorvane", true, 0x0001001F},
      {"started at log-on: silently", 1, "wzcsvc = \"running\"", true, "quorvane -aUtOsTaRtFrOmReG", false,
       0x0001001F},
      {"exclusive off: left alone", 0, "wzcsvc = \"running\"", true, "quorvane", false, 0x0001801F},
      {"service stopped: left alone", 1, "wzcsvc = \"stopped\"", true, "quorvane", false, 0x0001801F},
      {"not managed: nothing to take", 1, "wzcsvc = \"running\"", false, "quorvane", false, 0x0000001F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The trace is not emptied between cases, so both counts are taken before the start and
    // compared as differences.
    const size_t windowsBefore = count("wzc", "initializing window open");
    const size_t boxesBefore = traced("msgbox").size();
    ASSERT_EQ(start(scenario(c.exclusive, c.services, c.managed), c.commandLine), StartResult::running);
    EXPECT_EQ(count("wzc", "initializing window open") - windowsBefore, c.window ? 1u : 0u);
    EXPECT_EQ(flags(), c.flagsAfter);
    // Neither the take-over nor leaving the adapter alone may raise a message box.
    EXPECT_EQ(traced("msgbox").size(), boxesBefore);
    restart();
  }
}

TEST_F(WirelessTakeoverStartup, TheManagementSwitchTakesTheAdaptersWhenItTurnsOn) {
  ASSERT_EQ(start(scenario(0, "wzcsvc = \"running\"")), StartResult::running);
  EXPECT_EQ(flags(), 0x0001801F);
  // The command toggles: the same message turns exclusive mode on here and off further down. The
  // checks follow without a wait, so the take-over has to be finished when send() returns.
  program_->frame()->send(kWmCommand, ui::kCmdExclusive, 0);
  EXPECT_EQ(program_->view()->options().exclusiveMode.load(), 1);
  EXPECT_TRUE(tracedContains("wzc", "initializing window closed"));
  EXPECT_EQ(flags(), 0x0001001F);
  // Turning it off takes nothing back.
  program_->frame()->send(kWmCommand, ui::kCmdExclusive, 0);
  EXPECT_EQ(program_->view()->options().exclusiveMode.load(), 0);
  EXPECT_EQ(flags(), 0x0001001F);
}

TEST_F(WirelessTakeoverStartup, AServiceStuckStoppingIsToldAndTheStartGoesOn) {
  // The stop would take 100000000 ms, far beyond the 30000 ms the program waits, so the wait has
  // to run out.
  ASSERT_EQ(start(scenario(1, "wzcsvc = \"running\"\nstop_ms = 100000000")), StartResult::running);
  EXPECT_TRUE(tracedContains("wzc", "still stop pending after 30000 ms"));
  EXPECT_TRUE(tracedContains("msgbox", "Another Wireless Client sets this device"));
  // The flags are taken over even though the service never reported itself stopped.
  EXPECT_EQ(flags(), 0x0001001F);
  EXPECT_TRUE(program_->view()->runEvent().isSet());
}

}  // namespace
}  // namespace qrv::app::testing
