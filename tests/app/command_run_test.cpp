// The command line against a program running in this process on virtual time: the
// command goes over the instance socket from a thread of its own, as a second process
// would send it, while this thread runs the program until the answer has come.

#include "tests/app/startup_fixture.h"

#include "app/command_client.h"
#include "app/command_line.h"
#include "app/profile_transfer.h"
#include "platform/data_protection.h"
#include "platform/user_file.h"
#include "ui/qrv3_view.h"
#include "ui/view_messages.h"

#include <sys/stat.h>

#include <filesystem>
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

/// Beyond commandNotebook's: a WEP profile with its key, an ad hoc builder on a fixed
/// address, a wired DHCP profile with a printer, and one of the previous layout.
const char* const kMoreProfiles = R"(
[[stored.profiles]]
name = "Lab"
kind = "wireless"
ssid = "lab"
channel = 11
order = 4
key = "0123456789"
auth = "shared"
encryption = "wep"
switch = false

[[stored.profiles]]
name = "Meet"
kind = "wireless"
ssid = "meet"
mode = "adhoc"
construct_adhoc = true
dhcp = false
ip = "169.254.1.1"
subnet = "255.255.0.0"
gateway = "169.254.1.2"
dhcp_dns = false
dns1 = "169.254.1.3"

[[stored.profiles]]
name = "Roam"
kind = "wired"
dhcp = true
printer = "HP LaserJet 4250"

[[stored.profiles]]
name = "Old"
kind = "wireless"
ssid = "old"
omit = ["ProfileVer"]
)";

/// Answers every message box with what `answer` gives, after whatever it does.
class AnswerWith final : public framework::MessageBoxAnswers {
 public:
  explicit AnswerWith(std::function<int()> answer) : answer_(std::move(answer)) {}
  std::optional<framework::ScriptedAnswer> next(const framework::MessageBoxRequest&) override {
    ++asked;
    return framework::ScriptedAnswer{answer_(), 0};
  }
  int asked = 0;

 private:
  std::function<int()> answer_;
};

class CommandRunTest : public StartupTest {
 protected:
  ui::CQRV3View& view() { return *program_->view(); }
  /// The profile of the previous layout stays as it is: the program does not offer to
  /// convert it.
  void declineConversion() {
    view().engine().conversionDeclined = true;
    view().engine().conversionPromptPending = false;
  }

  /// Runs a program on the machine directory for a second and ends it: its store is
  /// written and its mutex free, as an offline command finds them.
  void runAndEndAProgram(const std::string& moreToml = "") {
    ASSERT_EQ(start(commandNotebook(true, "manual_switch = 1") + moreToml), StartResult::running);
    declineConversion();
    runFor(1000);
    TearDown();
  }

  /// Sends `words` from a thread of its own and returns at once; the program answers
  /// while this thread runs it.
  std::future<CommandAnswer> sendCommand(const std::vector<std::string>& words) {
    const std::string dir = dir_->path();
    return std::async(std::launch::async, [dir, words] { return runCommand(dir, words, 20000); });
  }
  /// Runs the program `stepMs` of virtual time at a time until `answer` has come.
  CommandAnswer awaitAnswer(std::future<CommandAnswer>& answer, uint64_t stepMs) {
    // The bound only keeps a lost answer from hanging the test.
    for (int i = 0; i < 20000 && answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready; ++i) {
      runFor(stepMs);
    }
    return answer.get();
  }
  /// Starts `apply NAME --adapter 1` and runs the program, its virtual time standing
  /// still, until `status` shows the apply under way (the worker waits for time to pass).
  std::future<CommandAnswer> applyUnderWay(const std::string& name) {
    std::future<CommandAnswer> apply = sendCommand({"apply", name, "--adapter", "1"});
    for (int i = 0; i < 200; ++i) {
      if (command({"status", "--json"}).text.find("\"applying\":true") != std::string::npos) break;
    }
    return apply;
  }

  /// Sends `words` as the command line would and runs the program until it answers,
  /// `stepMs` of virtual time at a time (0: the answer comes at this virtual moment).
  CommandAnswer command(const std::vector<std::string>& words, uint64_t stepMs = 0) {
    std::future<CommandAnswer> answer = sendCommand(words);
    return awaitAnswer(answer, stepMs);
  }
};

/// What the store holds of every current-layout profile, keys included, as one text
/// (the export's own form, so every value the save writes takes part).
std::string storedProfiles(const profiles::ProfileStore& store) { return writeProfileFile(gatherProfiles(store, true)); }

void wipe(profiles::ProfileStore& store) {
  for (const auto& p : store.storedProfiles()) ASSERT_TRUE(store.remove(p.name)) << p.name;
}

std::string fileText(const std::string& path) {
  std::string text, error;
  EXPECT_TRUE(platform::readRegularFile(path, 1u << 20, text, error)) << error;
  return text;
}

void writeText(const std::string& path, const std::string& text) {
  std::string error;
  ASSERT_TRUE(platform::writeFileReplacing(path, text, 0600, error)) << error;
}

uint32_t modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

/// The store of a machine directory no program runs for, opened by the test.
struct OwnStore {
  explicit OwnStore(const std::string& dir) {
    EXPECT_EQ(platform::Registry::open(dir, registry), platform::ERROR_SUCCESS);
    EXPECT_EQ(platform::DataProtection::open(dir, protection), platform::DataProtection::OpenResult::ok);
    store = std::make_unique<profiles::ProfileStore>(
        profiles::ProfileStore::Ports{*registry, *protection, nullptr, {}, nullptr, {}});
  }
  std::unique_ptr<platform::Registry> registry;
  std::unique_ptr<platform::DataProtection> protection;
  std::unique_ptr<profiles::ProfileStore> store;
};

/// A wired profile on DHCP, outside the order as such a profile stands.
profiles::ProfileRecord wiredDhcp(std::string name) {
  profiles::ProfileRecord r;
  r.name = std::move(name);
  r.tcpip.dhcpIp = 1;
  r.tcpip.dhcpDns = 1;
  r.order = -1;
  return r;
}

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

// An apply waiting for its result holds only its own connection: a second start
// brings the window forward and `status` answers meanwhile, on the same virtual moment,
// and the apply's answer still reaches its own client when the result comes.
TEST_F(CommandRunTest, ASecondStartAndStatusAreAnsweredWhileAnApplyWaits) {
  ASSERT_EQ(start(commandNotebook(true, "manual_switch = 1\nexclusive_mode = 1"), "quorvane -aUtOsTaRtFrOmReG"),
            StartResult::running);
  runFor(20000);
  ASSERT_FALSE(program_->frame()->visible());
  std::future<CommandAnswer> apply = applyUnderWay("Office");
  const uint64_t moment = clock_.monotonicMs();

  const CommandAnswer status = command({"status"});
  EXPECT_EQ(status.exitStatus, kExitOk) << status.text;
  EXPECT_NE(status.text.find("(applying)"), std::string::npos) << status.text;
  EXPECT_TRUE(platform::InstanceListener::send(dir_->path(), kInstanceMutexName,
                                               platform::InstanceListener::Request::bringForward));
  runFor(0);
  EXPECT_TRUE(program_->frame()->visible());
  ASSERT_NE(apply.wait_for(std::chrono::milliseconds(0)), std::future_status::ready) << "the apply did not wait";
  EXPECT_EQ(clock_.monotonicMs(), moment);

  const CommandAnswer applied = awaitAnswer(apply, 10);
  EXPECT_EQ(applied.exitStatus, kExitOk) << applied.text;
  EXPECT_EQ(applied.text, "applied Office to adapter 1\n");
}

// Two applies to one adapter would undo each other's steps: while one runs, another is
// refused at once, as the Apply button is disabled then; once it is done, the next runs.
TEST_F(CommandRunTest, ASecondApplyToABusyAdapterIsRefusedWhileTheFirstRuns) {
  ASSERT_EQ(start(commandNotebook(true, "manual_switch = 1\nexclusive_mode = 1")), StartResult::running);
  runFor(20000);
  std::future<CommandAnswer> first = applyUnderWay("Office");
  const CommandAnswer second = command({"apply", "Home", "--adapter", "1"});
  EXPECT_EQ(second.exitStatus, kExitFailed) << second.text;
  EXPECT_EQ(second.text, "quorvane: Home was not applied: adapter 1 is applying a profile; try again when it is done\n");
  ASSERT_NE(first.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);

  const CommandAnswer applied = awaitAnswer(first, 10);
  EXPECT_EQ(applied.text, "applied Office to adapter 1\n");
  EXPECT_EQ(command({"apply", "Office", "--adapter", "1"}, 10).text, "applied Office to adapter 1\n");
}

// The program ends while an apply waits: its client is told so at once, and the
// program leaves no socket behind.
TEST_F(CommandRunTest, EndingTheProgramWhileAnApplyWaitsEndsItsCommand) {
  ASSERT_EQ(start(commandNotebook(true, "manual_switch = 1\nexclusive_mode = 1")), StartResult::running);
  runFor(20000);
  std::future<CommandAnswer> apply = applyUnderWay("Office");
  ASSERT_NE(apply.wait_for(std::chrono::milliseconds(0)), std::future_status::ready);
  const std::string socket = platform::InstanceListener::socketPath(dir_->path(), kInstanceMutexName);
  program_->ExitInstance();
  ASSERT_EQ(apply.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the command was left waiting";
  const CommandAnswer ended = apply.get();
  EXPECT_EQ(ended.exitStatus, kExitFailed) << ended.text;
  EXPECT_EQ(ended.text, "quorvane: the program ended before it answered\n");
  EXPECT_FALSE(std::filesystem::exists(socket));
  clock_.sleep(600000);  // the apply worker, left to end on its own, does
  program_.reset();
}

// The wired profile in effect is edited so that it no longer fits the adapter: the
// engine forgets its name but the adapter's status text still says "In use". The
// main page shows no profile in use and "Waiting"; `status` says the same, as it says
// what the page shows for an adapter without its cable, and `list --adapter` marks no
// profile in use. The dock, not the page's adapter, keeps the name of the profile it
// matched after its cable is pulled: that profile is not in use either.
TEST_F(CommandRunTest, StatusAndListShowAWiredAdapterAsTheMainPageDoes) {
  const std::string wired = R"([machine]
locale = 1033

[[segments]]
name = "lan"
gateway = "10.0.0.1"
dhcp = true
traffic_ms = 0

[[adapters]]
id = "eth"
guid = "{9E0B7D43-A2C1-4F58-8E36-7B5D19C0A4F2}"
description = "Built-in Ethernet Port"
kind = "wired"
pnp_id = 'PCI\E1'
connection = "Local Area Connection"
cable = "lan"

[[adapters]]
id = "dock"
guid = "{1D2E3F40-5162-4E6A-9B7C-5C8A1E2B3F4D}"
description = "Dock Ethernet Port"
kind = "wired"
pnp_id = 'PCI\E2'
connection = "Local Area Connection 2"

[[stored.profiles]]
name = "Office LAN"
kind = "wired"
)";
  ASSERT_EQ(start(wired), StartResult::running);
  runFor(20000);
  ui::CQRV3View& view = *program_->view();
  ASSERT_NE(command({"status", "--json"}).text.find("\"state\":\"In use\",\"speedMbps\":100,\"address\":\"10.0.0.100\""),
            std::string::npos);
  ASSERT_NE(command({"list", "--adapter", "1", "--json"}).text.find("\"inUse\":true"), std::string::npos);

  // As the editor's save does: the record stored, then the list loaded again.
  profiles::ProfileStore& store = *view.profileStore();
  profiles::ProfileListEntry entry;
  entry.name = "Office LAN";
  profiles::ProfileRecord record;
  ASSERT_TRUE(store.loadForEdit(entry, program_->adapters().at(0), record));
  record.tcpip.dhcpIp = 0;
  record.tcpip.ip = 0x3200000A;  // 10.0.0.50, not the adapter's address
  record.tcpip.subnet = 0x00FFFFFF;
  record.tcpip.gateway = 0x0100000A;
  ASSERT_EQ(store.save(record), profiles::ProfileStore::SaveResult::saved);
  view.send(ui::kMsgRebuildList, 0, 0);
  runFor(10);
  using namespace ui::page_id;
  ASSERT_TRUE(view.controlState(kProfileValue).starts_with("static 1024 \"< No Profile Using >\""))
      << view.controlState(kProfileValue);
  ASSERT_TRUE(view.controlState(kStatusValue).starts_with("static 1023 \"Waiting\"")) << view.controlState(kStatusValue);

  const CommandAnswer json = command({"status", "--json"});
  EXPECT_NE(json.text.find("\"state\":\"Waiting\""), std::string::npos) << json.text;
  EXPECT_NE(json.text.find("\"profile\":null"), std::string::npos) << json.text;
  const CommandAnswer text = command({"status"});
  EXPECT_NE(text.text.find("  state:    Waiting\n"), std::string::npos) << text.text;
  EXPECT_NE(text.text.find("  profile:  none\n"), std::string::npos) << text.text;
  EXPECT_NE(text.text.find("adapter 2: Dock Ethernet Port [wired]\n  state:    Plug in cable for use\n"),
            std::string::npos)
      << text.text;
  const CommandAnswer edited = command({"list", "--adapter", "1", "--json"});
  EXPECT_NE(edited.text.find("\"inUse\":false"), std::string::npos) << edited.text;

  // The profile fits a DHCP adapter again; the dock's cable goes in, then out.
  record.tcpip.dhcpIp = 1;
  ASSERT_EQ(store.save(record), profiles::ProfileStore::SaveResult::saved);
  view.send(ui::kMsgRebuildList, 0, 0);
  ASSERT_TRUE(notebook_->changes().plugCable("dock", "lan"));
  runFor(20000);
  const engine::AdapterEntry& dock = program_->adapters().at(1);
  ASSERT_EQ(dock.connected.load(), 1u);
  ASSERT_NE(command({"list", "--adapter", "2", "--json"}).text.find("\"inUse\":true"), std::string::npos);
  ASSERT_TRUE(notebook_->changes().unplugCable("dock"));
  runFor(20000);
  ASSERT_EQ(dock.connected.load(), 0u);
  ASSERT_EQ(dock.profileName.get(), "Office LAN");
  EXPECT_NE(command({"status"}).text.find("adapter 2: Dock Ethernet Port [wired]\n  state:    Plug in cable for use\n"),
            std::string::npos);
  const CommandAnswer unplugged = command({"list", "--adapter", "2"});
  EXPECT_EQ(unplugged.exitStatus, kExitOk);
  EXPECT_NE(unplugged.text.find("Office LAN"), std::string::npos) << unplugged.text;
  EXPECT_EQ(unplugged.text.find("in-use"), std::string::npos) << unplugged.text;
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

  // The engine begins an apply on the adapter while the question waits for its Yes: the
  // command is refused as it is when it finds the adapter applying, and the engine's
  // apply runs on.
  AnswerWith answer([this] {
    EXPECT_TRUE(view().applyWorker()->start("Here", program_->adapters().at(0), 0));
    return framework::kIdYes;
  });
  app_->messageBoxes().setAnswers(&answer);
  const CommandAnswer refused = command({"apply", "Away"}, 10);
  app_->messageBoxes().setAnswers(&answers_);
  EXPECT_EQ(answer.asked, 1);
  EXPECT_EQ(refused.exitStatus, kExitFailed) << refused.text;
  EXPECT_EQ(refused.text, "quorvane: Away was not applied: adapter 1 is applying a profile; try again when it is done\n");
  runFor(30000);
  EXPECT_TRUE(tracedContains("apply", "end adapter 0 \"Here\" result 0"));
  EXPECT_EQ(command({"apply", "Here"}, 10).text, "applied Here to adapter 1\n");
}

// Export and import with the program running: the files are the command line's, the
// program hands the profiles over and takes them, and its main page shows the import.
TEST_F(CommandRunTest, ExportAndImportGoThroughTheRunningProgram) {
  ASSERT_EQ(start(commandNotebook(true, "manual_switch = 1\nexclusive_mode = 1") + kMoreProfiles), StartResult::running);
  declineConversion();
  runFor(20000);
  profiles::ProfileStore& store = *view().profileStore();
  const std::string before = storedProfiles(store);
  const std::string keys = dir_->path() + "/with-keys.toml", plain = dir_->path() + "/plain.toml";
  auto listed = [&] {
    std::vector<std::string> names;
    for (const auto& e : view().profileList()->entriesLocked()) names.push_back(e->name);
    return names;
  };
  const std::vector<std::string> listedBefore = listed();
  ASSERT_EQ(listedBefore.size(), 5u);

  const CommandAnswer exported = command({"export", keys, "--with-keys"});
  EXPECT_EQ(exported.exitStatus, kExitOk) << exported.text;
  EXPECT_NE(exported.text.find("exported 7 profiles to " + keys), std::string::npos) << exported.text;
  EXPECT_NE(exported.text.find("as plain text"), std::string::npos) << exported.text;
  EXPECT_NE(exported.text.find("skipped Old: a profile of the previous layout"), std::string::npos) << exported.text;
  EXPECT_EQ(modeOf(keys), 0600u);
  EXPECT_NE(fileText(keys).find("0123456789"), std::string::npos);
  EXPECT_NE(fileText(keys).find("a secret passphrase"), std::string::npos);
  const CommandAnswer json = command({"export", plain, "--json"});
  EXPECT_EQ(json.text, "{\"version\":1,\"file\":\"" + plain +
                           "\",\"profiles\":7,\"keys\":false,\"previousLayout\":[\"Old\"],\"damaged\":[],\"overLimit\":[]}\n");
  EXPECT_EQ(fileText(plain).find("0123456789"), std::string::npos) << "no key without --with-keys";
  ProfileFile written;
  std::vector<FileProblem> writtenProblems;
  ASSERT_TRUE(readProfileFile(fileText(plain), written, writtenProblems));
  EXPECT_EQ(written.previousLayout, std::vector<std::string>{"Old"});
  for (const FileProfile& p : written.profiles) EXPECT_NE(p.record.name, "Old") << "never written as if current";

  wipe(store);
  view().send(ui::kMsgRebuildList, 0, 0);
  ASSERT_TRUE(view().profileList()->entriesLocked().empty());
  const CommandAnswer imported = command({"import", keys});
  EXPECT_EQ(imported.exitStatus, kExitOk) << imported.text;
  EXPECT_EQ(storedProfiles(store), before) << "export, wipe, import gives the same profiles";
  EXPECT_EQ(listed(), listedBefore) << "the main page's list is rebuilt";

  // Without keys the profiles come back keyless and the command says which need one.
  wipe(store);
  const CommandAnswer keyless = command({"import", plain});
  EXPECT_NE(keyless.text.find("without a network key: Lab"), std::string::npos) << keyless.text;
  ProfileFile now;
  std::vector<FileProblem> problems;
  ASSERT_TRUE(readProfileFile(storedProfiles(store), now, problems));
  EXPECT_EQ(now.profiles.size(), 7u);
  for (const FileProfile& p : now.profiles) EXPECT_EQ(p.record.wireless.keyData.get(), "") << p.record.name;
}

// A name that is stored is kept unless --replace; a bad file changes nothing and names
// every problem with the file, line and key; the running program takes no path.
TEST_F(CommandRunTest, ImportKeepsOrReplacesAndTakesABadFileNotAtAll) {
  ASSERT_EQ(start(commandNotebook(true, "manual_switch = 1")), StartResult::running);
  runFor(20000);
  profiles::ProfileStore& store = *view().profileStore();
  const std::string file = dir_->path() + "/desk.toml";
  writeText(file, "format = 1\n[[profiles]]\nname = \"desk\"\nkind = \"wired\"\nprinter = \"Front\"\n"
                  "[[profiles]]\nname = \"Spare\"\nkind = \"wired\"\n");
  profiles::TcpipSettings t;

  const CommandAnswer kept = command({"import", file});
  EXPECT_EQ(kept.exitStatus, kExitOk) << kept.text;
  EXPECT_NE(kept.text.find("imported Spare\nkept the stored desk"), std::string::npos) << kept.text;
  ASSERT_TRUE(store.readTcpip("Desk", t));
  EXPECT_EQ(t.printer, "");
  const CommandAnswer replaced = command({"import", file, "--replace", "--json"});
  EXPECT_EQ(replaced.text, "{\"version\":1,\"success\":true,\"imported\":[],\"replaced\":[\"desk\",\"Spare\"],"
                           "\"kept\":[],\"withoutKey\":[]}\n");
  ASSERT_TRUE(store.readTcpip("Desk", t));
  EXPECT_EQ(t.printer, "Front");
  EXPECT_EQ(t.dhcpIp, 1u);

  const std::string before = storedProfiles(store);
  writeText(file, "format = 1\n[[profiles]]\nname = \"New\"\nkind = \"wired\"\n[[profiles]]\nname = \"Bad\"\n"
                  "kind = \"wired\"\ndhcp = false\nip = \"10.0.0.999\"\n");
  const CommandAnswer bad = command({"import", file});
  EXPECT_EQ(bad.exitStatus, kExitFailed);
  EXPECT_NE(bad.text.find(file + ":9: key 'profiles[1].ip': expected an IPv4 address"), std::string::npos) << bad.text;
  EXPECT_NE(bad.text.find(file + ":5: key 'profiles[1].gateway'"), std::string::npos) << bad.text;
  EXPECT_EQ(storedProfiles(store), before) << "all or nothing";

  // The program's side refuses a command that names a file instead of handing over.
  CommandUse use;
  std::string error;
  EXPECT_FALSE(parseCommand({"import", file}, &use, &error, CommandSide::program));
  EXPECT_NE(error.find("never opens a FILE"), std::string::npos) << error;
}

// More sound profiles than a file holds: the first ones in the store's order go into the
// file, the rest are told as over the limit (not as damaged, which they are not).
TEST_F(CommandRunTest, AnExportBeyondTheFilesLimitTellsWhichProfilesItLeftOut) {
  runAndEndAProgram();
  OwnStore own(dir_->path());
  wipe(*own.store);
  std::vector<profiles::ProfileRecord> records;
  for (size_t i = 0; i < kMaxFileProfiles + 2; ++i) {
    const std::string number = std::to_string(i);
    records.push_back(wiredDhcp("Wired " + std::string(3 - number.size(), '0') + number));
  }
  ASSERT_TRUE(own.store->saveAll(records));
  const ProfileFile file = gatherProfiles(*own.store, false);
  EXPECT_EQ(file.profiles.size(), kMaxFileProfiles);
  EXPECT_TRUE(file.damaged.empty());
  EXPECT_EQ(file.overLimit, (std::vector<std::string>{"Wired 256", "Wired 257"}));
  const std::string text = exportAnswer("f.toml", file, false, false).text;
  EXPECT_NE(text.find("skipped Wired 257: a profile file holds at most 256 profiles"), std::string::npos) << text;
}

// A stored profile its own file text would not read back (here an 802.11a profile on a
// 2.4 GHz channel, which the editor never stores) is left out as damaged and named, so
// the file written still imports whole.
TEST_F(CommandRunTest, AnExportLeavesOutAProfileItsFileWouldNotReadBack) {
  runAndEndAProgram();
  OwnStore own(dir_->path());
  wipe(*own.store);
  std::vector<profiles::ProfileRecord> records{wiredDhcp("Desk"), wiredDhcp("Stray")};
  records[1].wireless.wireless = 1;
  records[1].wireless.ssid = "lab";
  records[1].wireless.networkType = profiles::kBandA;
  records[1].wireless.frequencyKHz = 2412000;  // channel 1
  records[1].order = 1;
  ASSERT_TRUE(own.store->saveAll(records));
  const ProfileFile file = gatherProfiles(*own.store, false);
  ASSERT_EQ(file.profiles.size(), 1u);
  EXPECT_EQ(file.profiles[0].record.name, "Desk");
  EXPECT_EQ(file.damaged, (std::vector<std::string>{"Stray"}));
  const std::string text = exportAnswer("f.toml", file, false, false).text;
  EXPECT_NE(text.find("skipped Stray: its stored values cannot be read or are not a profile's"), std::string::npos)
      << text;
  ProfileFile back;
  std::vector<FileProblem> problems;
  EXPECT_TRUE(readProfileFile(writeProfileFile(file), back, problems));
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(back.profiles.size(), 1u);
}

// No program runs: export and import work on the machine directory's store, import
// while holding the program's mutex; the FILE is written safely.
TEST_F(CommandRunTest, ExportAndImportWorkOnTheStoreWithNoProgram) {
  runAndEndAProgram(kMoreProfiles);
  const std::string dir = dir_->path(), keys = dir + "/keys.toml";
  std::string before;
  {
    OwnStore own(dir);
    before = storedProfiles(*own.store);
  }
  const CommandAnswer exported = runCommand(dir, {"export", keys, "--with-keys"}, 1000);
  EXPECT_EQ(exported.exitStatus, kExitOk) << exported.text;
  EXPECT_EQ(modeOf(keys), 0600u);
  {
    OwnStore own(dir);
    wipe(*own.store);
  }
  const CommandAnswer imported = runCommand(dir, {"import", keys}, 1000);
  EXPECT_EQ(imported.exitStatus, kExitOk) << imported.text;
  {
    OwnStore own(dir);
    EXPECT_EQ(storedProfiles(*own.store), before);
  }

  // A symbolic link in FILE's place is neither followed nor replaced; what is not a
  // regular file is not read; bad use is exit status 2.
  const std::string target = dir + "/target.txt", link = dir + "/link.toml";
  writeText(target, "mine");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  const CommandAnswer onLink = runCommand(dir, {"export", link}, 1000);
  EXPECT_EQ(onLink.exitStatus, kExitBadUse) << onLink.text;
  EXPECT_EQ(fileText(target), "mine");
  struct Case {
    std::vector<std::string> words;
    const char* said;
  };
  const Case cases[] = {
      {{"import", dir}, "a directory, not a regular file"},
      {{"import", dir + "/none.toml"}, "cannot be read"},
      {{"import"}, "import needs a FILE"},
      {{"export", keys, "--replace"}, "unknown option '--replace' for export"},
      {{"import", keys, "--handover"}, "unknown option '--handover' for import"},
      {{"export", dir + "/no/such/dir/f.toml"}, "cannot be created"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    const CommandAnswer a = runCommand(dir, c.words, 1000);
    EXPECT_EQ(a.exitStatus, kExitBadUse) << a.text;
    EXPECT_NE(a.text.find(c.said), std::string::npos) << a.text;
  }
  // A file too large is refused before it is read.
  writeText(dir + "/big.toml", std::string(kMaxProfileFileBytes + 1, '#'));
  EXPECT_NE(runCommand(dir, {"import", dir + "/big.toml"}, 1000).text.find("larger than 1 MiB"), std::string::npos);
}

}  // namespace
}  // namespace qrv::app::testing
