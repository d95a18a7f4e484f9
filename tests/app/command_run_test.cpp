// The command line against a program running in this process on virtual time: the
// command goes over the instance socket from a thread of its own, as a second process
// would send it, while this thread runs the program until the answer has come.

#include "tests/app/startup_fixture.h"

#include "app/command_client.h"
#include "app/command_line.h"

#include <future>

namespace qrv::app::testing {
namespace {

/// A built-in wireless and a wired adapter; the network "office" in range or not, and
/// the stored profiles Office, Home (wireless), Five (band a, which the adapter lacks)
/// and Desk (wired, fixed address).
std::string commandNotebook(bool officeInRange, const std::string& options) {
  return officeLan()
      .network(officeNetwork(officeInRange))
      .adapter(builtInWireless())
      .adapter(builtInWired())
      .binding({"wlan", "eth"})
      .markers("")
      .options(options)
      .profile(officeProfile())
      .profile(homeProfile("key = \"a secret passphrase\"\nauth = \"wpa-psk\"\nencryption = \"tkip\""))
      .profile({"Five", "wireless", "ssid = \"five\"\nband = \"a\"\nchannel = 36\norder = 3"})
      .profile({"Desk", "wired",
                "dhcp = false\nip = \"10.20.0.40\"\nsubnet = \"255.255.255.0\"\ngateway = \"10.20.0.1\""});
}

class CommandRunTest : public StartupTest {
 protected:
  /// Sends `words` as the command line would and runs the program until it answers,
  /// `stepMs` of virtual time at a time (0: the answer comes at this virtual moment).
  CommandAnswer command(const std::vector<std::string>& words, uint64_t stepMs = 0) {
    const std::string dir = dir_->path();
    std::future<CommandAnswer> answer =
        std::async(std::launch::async, [dir, words] { return runCommand(dir, words, 20000); });
    // The bound only keeps a lost answer from hanging the test.
    for (int i = 0; i < 20000 && answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready; ++i) {
      runFor(stepMs);
    }
    return answer.get();
  }
};

TEST_F(CommandRunTest, ListShowsTheStoredProfilesWithTheirMarksAndNeverAKey) {
  ASSERT_EQ(start(commandNotebook(true, "manual_switch = 1\nexclusive_mode = 1")), StartResult::running);
  runFor(20000);
  const CommandAnswer text = command({"list"});
  EXPECT_EQ(text.exitStatus, kExitOk) << text.text;
  // Wireless first, in switching order, then wired.
  const size_t office = text.text.find("Office"), home = text.text.find("Home"), five = text.text.find("Five"),
               desk = text.text.find("Desk");
  ASSERT_NE(desk, std::string::npos) << text.text;
  EXPECT_LT(office, home);
  EXPECT_LT(home, five);
  EXPECT_LT(five, desk);
  EXPECT_NE(text.text.find("10.20.0.40 mask 255.255.255.0 gateway 10.20.0.1"), std::string::npos) << text.text;
  EXPECT_EQ(text.text.find("a secret passphrase"), std::string::npos);

  const CommandAnswer json = command({"list", "--adapter", "1", "--json"});
  EXPECT_EQ(json.exitStatus, kExitOk) << json.text;
  EXPECT_EQ(json.text.rfind("{\"version\":1,\"profiles\":[", 0), 0u) << json.text;
  EXPECT_EQ(json.text.find("Desk"), std::string::npos) << "adapter 1 is wireless";
  EXPECT_NE(json.text.find("\"name\":\"Office\",\"kind\":\"wireless\",\"order\":1"), std::string::npos) << json.text;
  EXPECT_EQ(json.text.find("a secret passphrase"), std::string::npos);

  EXPECT_EQ(command({"list", "--adapter", "9"}).exitStatus, kExitBadUse);
  EXPECT_EQ(command({"list", "--bogus"}).exitStatus, kExitBadUse);
}

// The office network is out of range: the automatic attempts fail and the adapter waits
// for the next one, which `status` shows counting down.
TEST_F(CommandRunTest, StatusShowsAPendingRetryWithTheSecondsLeft) {
  ASSERT_EQ(start(commandNotebook(false, "manual_switch = 0\nexclusive_mode = 1\nsuspend_nic = 0")),
            StartResult::running);
  // Up to the moment a retry timer is armed.
  std::string armed;
  for (int i = 0; i < 3000 && armed.empty(); ++i) {
    runFor(100);
    for (const std::string& l : traced("monitor.retry")) {
      if (l.find("adapter 0 armed: wait ") != std::string::npos) armed = l;
    }
  }
  ASSERT_FALSE(armed.empty()) << "no retry timer was armed";
  const uint32_t waitMs = static_cast<uint32_t>(std::stoul(armed.substr(armed.find("wait ") + 5)));
  const uint32_t repeat = static_cast<uint32_t>(std::stoul(armed.substr(armed.find("(repeat ") + 8)));
  ASSERT_GE(waitMs, 2000u);
  runFor(1000);

  const CommandAnswer json = command({"status", "--json"});
  EXPECT_EQ(json.exitStatus, kExitOk) << json.text;
  const std::string retry = "\"retry\":{\"attempt\":" + std::to_string(repeat + 1) +
                            ",\"seconds\":" + std::to_string(waitMs / 1000 - 1) + "}";
  EXPECT_NE(json.text.find(retry), std::string::npos) << retry << "\n" << json.text;
  EXPECT_NE(json.text.find("\"switching\":\"automatic\""), std::string::npos) << json.text;

  const CommandAnswer text = command({"status"});
  EXPECT_NE(text.text.find("adapter 1 (shown): Built-in Wireless LAN [wireless]"), std::string::npos) << text.text;
  EXPECT_NE(text.text.find("retry:    attempt " + std::to_string(repeat + 1) + " in "), std::string::npos)
      << text.text;
  EXPECT_NE(text.text.find("adapter 2: Built-in Ethernet Port [wired]"), std::string::npos) << text.text;
}

// Apply waits for the worker's result; the exit status is 0 for success alone.
TEST_F(CommandRunTest, ApplyAnswersWithTheResultOfTheApply) {
  ASSERT_EQ(start(commandNotebook(true, "manual_switch = 1\nexclusive_mode = 1")), StartResult::running);
  runFor(20000);
  struct Case {
    std::vector<std::string> words;
    uint8_t exit;
    const char* said;
  };
  const Case cases[] = {
      {{"apply", "Office"}, kExitOk, "applied Office to adapter 1"},
      {{"apply", "Five", "--adapter", "1"}, kExitFailed, "Five was not applied to adapter 1"},
      {{"apply", "Nowhere"}, kExitFailed, "Nowhere was not applied"},
      {{"apply", "Desk", "--json", "--adapter", "1"}, kExitFailed, "\"success\":false"},
      {{"apply", "Office", "--adapter", "7"}, kExitBadUse, "there is no adapter 7"},
      {{"apply"}, kExitBadUse, "needs a profile name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    const CommandAnswer a = command(c.words, 10);
    EXPECT_EQ(a.exitStatus, c.exit) << a.text;
    EXPECT_NE(a.text.find(c.said), std::string::npos) << a.text;
  }
  // The apply takes effect as the button's does: the status shows Office in effect.
  ASSERT_EQ(command({"apply", "Office"}, 10).exitStatus, kExitOk);
  const CommandAnswer status = command({"status", "--json"});
  EXPECT_NE(status.text.find("\"profile\":\"Office\""), std::string::npos) << status.text;
}

// With the wired check on, an apply from the command line meets it as the button's
// does: a network that answers passes, one that does not asks, and "No" ends the
// command at once with exit status 1.
TEST_F(CommandRunTest, ApplyMeetsTheWiredCheckAsTheButtonDoes) {
  const std::string wired = NotebookBuilder()
                                .machine("locale = 1033")
                                .segment("first", "10.1.0.1", "dhcp = false\ntraffic_ms = 0")
                                .adapter(builtInWired("Built-in Ethernet", "first"))
                                .options("int_check_8023 = 1")
                                .profile(sim::test::fixedWiredProfile("Here", "10.1.0.50", "10.1.0.1", 1))
                                .profile(sim::test::fixedWiredProfile("Away", "10.9.0.50", "10.9.0.1", 2));
  ASSERT_EQ(start(wired), StartResult::running);
  runFor(30000);
  struct Case {
    const char* name;
    std::deque<int> answers;
    uint8_t exit;
    const char* said;
  };
  const Case cases[] = {
      {"Away", {framework::kIdNo}, kExitFailed, "the wired check failed"},
      {"Away", {framework::kIdYes}, kExitOk, "applied Away to adapter 1"},
      {"Here", {}, kExitOk, "applied Here to adapter 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.answers.empty() ? "" : c.answers.front() == framework::kIdNo ? ", No" : ", Yes"));
    answers_.queue = c.answers;
    const CommandAnswer a = command({"apply", c.name}, 10);
    EXPECT_EQ(a.exitStatus, c.exit) << a.text;
    EXPECT_NE(a.text.find(c.said), std::string::npos) << a.text;
    if (!c.answers.empty()) {
      EXPECT_TRUE(answers_.queue.empty()) << "the question was not asked";
    }
  }
}

}  // namespace
}  // namespace qrv::app::testing
