// Scenario files: errors that name file, line and key; the scenarios of the tree load;
// the default notebook runs for a virtual hour.

#include "sim_fixture.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include <sys/stat.h>

namespace qrv::sim::test {
namespace {

// Feeds scenario text and files to ScenarioParser and checks either the filled Scenario or the
// exact place and wording of the error, then runs whole notebooks on virtual time. The parser
// returns false and sets the error string on failure, so the table tests give each case a fresh
// Scenario and string. Later tests build a Notebook from scenario text, advance it with run and
// judge it by its hook calls, OID replies and trace lines. Several expectations depend on the
// contents of default.toml and have to move with it.
TEST(ScenarioParser, ErrorsNameFileLineAndKey) {
  struct Case {
    const char* text;
    // Indexes count from 0 over the merged list. With the default base the first added event is
    // timeline[7], because the base brings seven; adding an event to the default notebook shifts
    // this number.
    const char* message;  // expected start of the error
  } cases[] = {
      {"seed = 1\nbogus = 2\n", "t.toml:2: key 'bogus': unknown key"},
      {"[machine]\nadmin = \"yes\"\n", "t.toml:2: key 'machine.admin': expected true or false"},
      {"[machine]\nlocale = -5\n", "t.toml:2: key 'machine.locale': expected a whole number from 1 to 65535"},
      {"[[adapters]]\nid = \"a\"\nguid = \"{11111111-2222-3333-4444-555555555555}\"\ndescription = \"x\"\nkind = \"wifi\"\n",
       "t.toml:5: key 'adapters[0].kind': \"wifi\" is not one of wired, wireless"},
      {"[[adapters]]\nid = \"a\"\nguid = \"1234\"\ndescription = \"x\"\nkind = \"wired\"\n",
       "t.toml:3: key 'adapters[0].guid': expected a GUID"},
      {"[[adapters]]\nid = \"a\"\nkind = \"wired\"\nguid = \"{11111111-2222-3333-4444-555555555555}\"\n",
       "t.toml:1: key 'adapters[0].description': missing"},
      {"[[adapters]]\nid = \"a\"\nguid = \"{11111111-2222-3333-4444-555555555555}\"\ndescription = \"x\"\nkind = \"wired\"\ncable = \"nowhere\"\n",
       "t.toml:6: key 'adapters[0].cable': no segment named \"nowhere\""},
      {"[[adapters]]\nid = \"a\"\nguid = \"{11111111-2222-3333-4444-555555555555}\"\ndescription = \"x\"\nkind = \"wired\"\nip = \"1.2.3\"\n",
       "t.toml:6: key 'adapters[0].ip': expected an IPv4 address"},
      {"[[networks]]\nssid = \"n\"\nencryption = \"wep\"\n", "t.toml:1: key 'networks[0].wep_key_text': a WEP network needs a key"},
      {"[[networks]]\nssid = \"123456789012345678901234567890123\"\n", "t.toml:2: key 'networks[0].ssid': text longer than 32 bytes"},
      {"[[networks]]\nssid = \"n\"\nband = \"a\"\nchannel = 6\n", "t.toml:4: key 'networks[0].channel': channel does not fit the band"},
      {"[[timeline]]\nat_ms = 5\naction = \"explode\"\n", "t.toml:3: key 'timeline[0].action': unknown action \"explode\""},
      {"[[timeline]]\nat_ms = 5\naction = \"unplug\"\nadapter = \"ghost\"\n", "t.toml:4: key 'timeline[0].adapter': no adapter with id \"ghost\""},
      {"[[timeline]]\naction = \"lock\"\n", "t.toml:1: key 'timeline[0].at_ms': missing"},
      {"[binding]\norder = [\"ghost\"]\n", "t.toml:2: key 'binding.order': no adapter with id \"ghost\""},
      // The window actions: what each needs and the shapes of their keys.
      {"[[timeline]]\nat_ms = 5\naction = \"click\"\ncontrol = 1\n",
       "t.toml:1: key 'timeline[0].window': missing: \"click\" needs a window, class or page"},
      {"[[timeline]]\nat_ms = 5\naction = \"click\"\nwindow = \"About\"\n", "t.toml:1: key 'timeline[0].control': missing"},
      {"[[timeline]]\nat_ms = 5\naction = \"click\"\npage = \"V\"\ncontrol = 70000\n",
       "t.toml:5: key 'timeline[0].control': expected a whole number from 1 to 65535"},
      {"[[timeline]]\nat_ms = 5\naction = \"type\"\nclass = \"C\"\ncontrol = 3\n", "t.toml:1: key 'timeline[0].text': missing"},
      {"[[timeline]]\nat_ms = 5\naction = \"pick\"\nclass = \"C\"\ncontrol = 3\n",
       "t.toml:1: key 'timeline[0].index': \"pick\" needs either index or item"},
      {"[[timeline]]\nat_ms = 5\naction = \"pick\"\nclass = \"C\"\ncontrol = 3\nindex = 0\nitem = \"x\"\n",
       "t.toml:6: key 'timeline[0].index': \"pick\" needs either index or item"},
      {"[[timeline]]\nat_ms = 5\naction = \"menu\"\nclass = \"C\"\n", "t.toml:1: key 'timeline[0].command': missing"},
      {"[[timeline]]\nat_ms = 5\naction = \"tray_click\"\nbutton = \"middle\"\n",
       "t.toml:4: key 'timeline[0].button': expected left, double or right"},
      {"[[timeline]]\nat_ms = 5\naction = \"enter\"\nwindow = 7\n", "t.toml:4: key 'timeline[0].window': expected a text"},
      {"[machine\nadmin = true\n", "t.toml:1: "},
      // A base: only the built-in notebook; an error in what is added names the adding file.
      {"seed = 1\nbase = \"other.toml\"\n", "t.toml:2: key 'base': expected \"default\""},
      {"base = 3\n", "t.toml:1: key 'base': expected \"default\""},
      {"base = \"default\"\n\n[[timeline]]\nat_ms = 5\naction = \"unplug\"\nadapter = \"ghost\"\n",
       "t.toml:6: key 'timeline[7].adapter': no adapter with id \"ghost\""},
      {"base = \"default\"\n[machine]\nbogus = 1\n", "t.toml:3: key 'machine.bogus': unknown key"},
      {"seed = 1\n\xEF\xBA\xBF = 2\n", "t.toml:2: a control character or one beyond ASCII outside a string or comment"},
      {"seed = 1\n[\x06machine]\n", "t.toml:2: a control character or one beyond ASCII outside a string or comment"},
      {"seed = 1\n\n \xC3\xA9seed = 2\n", "t.toml:3: a control character or one beyond ASCII outside a string or comment"},
  };
  for (const Case& k : cases) {
    Scenario s;
    std::string error;
    EXPECT_FALSE(ScenarioParser::parse(k.text, "t.toml", s, error)) << k.text;
    // Only the start has to match, so a case can leave out the tail of a message, as the unclosed
    // [machine header does with just file and line.
    EXPECT_EQ(error.rfind(k.message, 0), 0u) << "got: " << error << "\nwanted: " << k.message;
  }
}

// The checks' rules at their edges: each case is one section after a shared segment.
TEST(ScenarioChecks, RulesHoldAtTheirEdges) {
  const std::string lan = "[[segments]]\nname = \"lan\"\ngateway = \"10.0.0.1\"\n";
  const std::string wired = "[[adapters]]\nguid = \"{11111111-2222-3333-4444-555555555555}\"\ndescription = \"x\"\n"
                            "kind = \"wired\"\n";
  struct Case {
    // The cases come in pairs around a limit: channel 14 loads and 15 fails on bands b and g, 34
    // loads and 33 fails on band a. A WEP text key of 12 bytes breaks the 5-or-13 rule, while one
    // of 14 is stopped earlier by the length limit on text; a 14-byte hex key does reach the
    // 5-or-13 rule. Two networks may share a name, as access points of one network do, but two
    // segments may not.
    std::string text;  // after `lan`, from line 4
    const char* error;  // "" for a scenario that loads
  } cases[] = {
      {"[[networks]]\nssid = \"n\"\nband = \"b\"\nchannel = 14\n", ""},
      {"[[networks]]\nssid = \"n\"\nband = \"g\"\nchannel = 14\n", ""},
      {"[[networks]]\nssid = \"n\"\nband = \"g\"\nchannel = 15\n", "t.toml:7: key 'networks[0].channel': channel does not fit the band"},
      {"[[networks]]\nssid = \"n\"\nband = \"b\"\nchannel = 15\n", "t.toml:7: key 'networks[0].channel': channel does not fit the band"},
      {"[[networks]]\nssid = \"n\"\nband = \"a\"\nchannel = 34\n", ""},
      {"[[networks]]\nssid = \"n\"\nband = \"a\"\nchannel = 33\n", "t.toml:7: key 'networks[0].channel': channel does not fit the band"},
      {"[[networks]]\nssid = \"n\"\nencryption = \"wep\"\nwep_key_text = \"0123456789abc\"\n", ""},
      {"[[networks]]\nssid = \"n\"\nencryption = \"wep\"\nwep_key_text = \"0123456789ab\"\n",
       "t.toml:7: key 'networks[0].wep_key_text': a WEP network needs a key of 5 or 13 bytes"},
      {"[[networks]]\nssid = \"n\"\nencryption = \"wep\"\nwep_key_text = \"0123456789abcd\"\n",
       "t.toml:7: key 'networks[0].wep_key_text': text longer than 13 bytes"},
      {"[[networks]]\nssid = \"n\"\nencryption = \"wep\"\nwep_key = \"000102030405060708090A0B0C\"\n", ""},
      {"[[networks]]\nssid = \"n\"\nencryption = \"wep\"\nwep_key = \"000102030405060708090A0B0C0D\"\n",
       "t.toml:7: key 'networks[0].wep_key': a WEP network needs a key of 5 or 13 bytes"},
      {"[[networks]]\nssid = \"n\"\nencryption = \"wep\"\nwep_key = \"0001020304\"\n", ""},
      {"[[networks]]\nssid = \"n\"\nencryption = \"wep\"\nwep_key = \"000102030405\"\n",
       "t.toml:7: key 'networks[0].wep_key': a WEP network needs a key of 5 or 13 bytes"},
      {"[[segments]]\nname = \"lan\"\ngateway = \"10.1.0.1\"\n", "t.toml:5: key 'segments[1].name': segment \"lan\" is defined twice"},
      {"[[segments]]\nname = \"lan2\"\ngateway = \"10.1.0.1\"\n", ""},
      {"[[networks]]\nssid = \"n\"\nbssid = \"00:11:22:33:44:01\"\n[[networks]]\nssid = \"n\"\nbssid = \"00:11:22:33:44:02\"\n", ""},
      {wired + "id = \"a\"\n" + wired + "id = \"a\"\n", "t.toml:13: key 'adapters[1].id': adapter \"a\" is defined twice"},
      {wired + "id = \"a\"\ncable = \"lan\"\n" + wired + "id = \"b\"\ncable = \"lan\"\n[binding]\norder = [\"b\", \"a\"]\n", ""},
  };
  for (const Case& k : cases) {
    Scenario s;
    std::string error;
    const bool loaded = ScenarioParser::parse(lan + k.text, "t.toml", s, error);
    // An empty expected error stands for a scenario that must load.
    EXPECT_EQ(loaded, *k.error == '\0') << k.text;
    // Compared in full, unlike the prefix match above; for a case that loads it also checks that
    // the error stays empty.
    EXPECT_EQ(error, k.error) << k.text;
  }
}

TEST(ScenarioParser, TextBeyondAsciiIsFineInStringsAndComments) {
  Scenario s;
  std::string error;
  // Puts the multibyte text into each place that allows it: a comment, a double-quoted string, a
  // single-quoted path whose backslashes stay literal, and a triple-quoted string spanning two
  // lines. Losing track of any of these would get the text refused as stray bytes.
  const char* text =
      "# \xEC\x82\xAC\xEB\xAC\xB4\xEC\x8B\xA4 notebook\n"
      "[[networks]]\nssid = \"\xEC\x82\xAC\xEB\xAC\xB4\xEC\x8B\xA4\"  # office\n"
      "[machine]\nprogram_path = 'C:\\\xED\x94\x84\\QRV3.exe'\n"
      "display_devices = [\"\"\"\xEB\x94\x94\n\"\"\"]\n";
  ASSERT_TRUE(ScenarioParser::parse(text, "k.toml", s, error)) << error;
  // The name arrives as the same UTF-8 bytes, with no conversion.
  EXPECT_EQ(s.networks[0].ssid, "\xEC\x82\xAC\xEB\xAC\xB4\xEC\x8B\xA4");
}

// The guard runs before the TOML library: a misplaced quote is refused at its line.
TEST(ScenarioParser, MalformedStructureIsRefusedAtItsLine) {
  struct Case {
    // In the first two cases a quote follows a finished value. It must not be taken as the start
    // of a string, which would swallow the bytes after it. In the third a backslash stands where
    // the name of a table should begin.
    const char* text;
    const char* message;
  } cases[] = {
      {"d=5'\xC4\xA9", "t.toml:1: expected the end of the line"},
      {"seed = 1\n[machine]\nadmin = true 'x'\n\n# \xC3\xA9\n", "t.toml:3: expected the end of the line"},
      {"seed = 1\n\n[\\segments]]\n", "t.toml:3: expected a key"},
  };
  for (const Case& k : cases) {
    Scenario s;
    std::string error;
    EXPECT_FALSE(ScenarioParser::parse(k.text, "t.toml", s, error)) << k.text;
    // No key is named here, because the line is refused before its key and value are taken in.
    EXPECT_EQ(error, k.message);
  }
}

TEST(ScenarioParser, ByteOrderMarkAtTheStartIsSkipped) {
  Scenario s;
  std::string error;
  // The mark is dropped before parsing; otherwise it would count as stray bytes in front of the
  // first key.
  ASSERT_TRUE(ScenarioParser::parse("\xEF\xBB\xBFseed = 3\n[machine]\nadmin = false\n", "t.toml", s, error)) << error;
  EXPECT_EQ(s.seed, 3u);
  EXPECT_FALSE(s.machine.admin);
}

TEST(ScenarioParser, LoadsOnlyRegularFilesOfBoundedSize) {
  TempDir dir;
  const std::string fifo = dir.path() + "/pipe.toml";
  // The type has to be found out without a blocking open, or this test would hang instead of
  // failing.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);  // no writer: opening it plainly would wait forever
  // Makes a file of an exact size without writing its content, which keeps the 16 MiB cases cheap.
  auto sized = [&](const char* name, uint64_t bytes) {
    const std::string path = dir.path() + "/" + name;
    std::ofstream(path) << "";
    std::filesystem::resize_file(path, bytes);  // sparse: NUL bytes
    return path;
  };
  const std::string limit = sized("limit.toml", ScenarioParser::kMaxFileBytes);
  const std::string over = sized("over.toml", ScenarioParser::kMaxFileBytes + 1);
  struct Case {
    // /dev/zero never ends, so it has to be refused by type before any reading; its size would not
    // give it away.
    std::string path;
    std::string error;
  } cases[] = {
      {"/no/such/scenario.toml", "/no/such/scenario.toml: cannot be read: No such file or directory"},
      {dir.path(), dir.path() + ": a directory, not a regular file"},
      {fifo, fifo + ": a pipe, not a regular file"},
      {"/dev/zero", "/dev/zero: a device, not a regular file"},
      {over, over + ": larger than 16 MiB"},
      {limit, limit + ":1: a control character or one beyond ASCII outside a string or comment"},
  };
  for (const Case& k : cases) {
    Scenario s;
    std::string error;
    EXPECT_FALSE(ScenarioParser::loadFile(k.path, s, error)) << k.path;
    EXPECT_EQ(error, k.error);
  }
}

TEST(ScenarioParser, LoadsAFileWithAByteOrderMark) {
  TempDir dir;
  const std::string path = dir.path() + "/bom.toml";
  // The same mark as in the text test, this time through loadFile, which has its own way of
  // reading the bytes.
  std::ofstream(path) << "\xEF\xBB\xBFseed = 7\n";
  Scenario s;
  std::string error;
  ASSERT_TRUE(ScenarioParser::loadFile(path, s, error)) << error;
  EXPECT_EQ(s.seed, 7u);
  // The source is the path as it was passed in, and it is what error messages start with.
  EXPECT_EQ(s.source, path);
}

// A scenario on the built-in notebook as its base: the base's sections stay, a value
// given again replaces the base's, and lists of tables get the scenario's after the base's.
TEST(ScenarioParser, BaseIsTheBuiltInNotebookWithTheScenarioAdded) {
  // Loaded on its own for comparison, so the test states what is added and does not fix the size
  // of the default notebook.
  Scenario base;
  std::string error;
  ASSERT_TRUE(ScenarioParser::loadDefault(base, error)) << error;
  const char* text =
      "base = \"default\"\nseed = 99\n[machine]\nadmin = false\n"
      "[[timeline]]\nat_ms = 7\naction = \"lock\"\n"
      "[[stored.profiles]]\nname = \"Cafe\"\nkind = \"wireless\"\nssid = \"cafe\"\n";
  Scenario s;
  ASSERT_TRUE(ScenarioParser::parse(text, "more.toml", s, error)) << error;
  EXPECT_EQ(s.seed, 99u);
  EXPECT_FALSE(s.machine.admin);
  // Tables merge key by key: giving machine.admin leaves the other machine values of the base in
  // place.
  EXPECT_EQ(s.machine.programPath, base.machine.programPath);
  EXPECT_EQ(s.adapters.size(), base.adapters.size());
  EXPECT_EQ(s.networks.size(), base.networks.size());
  // The new event is due at 7 ms and still comes last. Loading keeps the order of writing, base
  // first; sorting by time happens when the timeline runs.
  ASSERT_EQ(s.timeline.size(), base.timeline.size() + 1);
  EXPECT_EQ(s.timeline.back().action, "lock");
  EXPECT_EQ(s.timeline.back().atMs, 7u);
  EXPECT_EQ(s.timeline.front().action, base.timeline.front().action);
  ASSERT_EQ(s.stored.profiles.size(), base.stored.profiles.size() + 1);
  EXPECT_EQ(s.stored.profiles.back().name, "Cafe");
  EXPECT_EQ(s.stored.rootValues.size(), base.stored.rootValues.size());
  // The scenario is known by the adding file, not by its base.
  EXPECT_EQ(s.source, "more.toml");
}

TEST(ScenarioParser, ReadsValuesAndDefaults) {
  Scenario s;
  std::string error;
  ASSERT_TRUE(ScenarioParser::parse(kBaseScenario, "base.toml", s, error)) << error;
  ASSERT_EQ(s.adapters.size(), 2u);
  EXPECT_TRUE(s.adapters[0].wireless);
  EXPECT_EQ(s.adapters[0].bands, 6u);
  // An optional value; the dereference relies on the base scenario leaving it set.
  EXPECT_EQ(*s.adapters[0].medium, 1u);
  EXPECT_EQ(s.adapters[1].cable, "lan");
  EXPECT_EQ(s.networks[1].wepKey, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(s.networks[1].networkType, 1u);
  // These are the numbers the driver uses in its OIDs: authentication 4 with encryption 4 is the
  // pair that lets an adapter join psk-net.
  EXPECT_EQ(s.networks[2].auth, 4u);
  EXPECT_EQ(s.networks[2].encryption, 4u);
  EXPECT_EQ(s.segments[0].dhcpServer, (Ip{10, 0, 0, 1}));
  EXPECT_FALSE(s.services.wzcRunning);
  EXPECT_TRUE(s.machine.admin);
  EXPECT_EQ(s.driver.version, "3.02");
}

TEST(Scenarios, WindowActionsReachTheirHookWithTheirKeysInTimelineOrder) {
  // Written out of order on purpose: 2000, 1000, 3000, 3000. They must arrive by time, and the two
  // at 3000 in the order they are written, tray_menu before check.
  Notebook n(R"(
[[timeline]]
at_ms = 2000
action = "type"
window = "Profile"
page = "CEditView"
control = 1002
text = "Home"
append = true
[[timeline]]
at_ms = 1000
action = "pick"
class = "#32770"
control = 1008
item = "무선 LAN"
[[timeline]]
at_ms = 3000
action = "tray_menu"
command = 57664
[[timeline]]
at_ms = 3000
action = "check"
window = ""
control = 1004
on = false
)");
  // Guards got, which the hook fills and the test reads after the run.
  std::mutex mutex;
  std::vector<std::string> got;
  // Set before the clock moves, so the first event at 1000 ms already finds it.
  n.nb().changes().setWindowActionHook([&](const TimelineEvent& e) {
    std::lock_guard lock(mutex);
    // Writes every key, also those the event did not give, so defaults are checked too: on is 1,
    // button is left, index is "-". A missing window prints "(any)" and an empty one prints
    // nothing, which keeps "no title asked for" apart from "a window with an empty title".
    got.push_back(std::to_string(n.clock.monotonicMs()) + " " + e.action + " window=" + e.window.value_or("(any)") +
                  " class=" + e.windowClass + " page=" + e.page + " control=" + std::to_string(e.control) + " text=" +
                  e.text + (e.append ? " append" : "") + " index=" + (e.index ? std::to_string(*e.index) : "-") +
                  " item=" + e.item.value_or("-") + " on=" + (e.on ? "1" : "0") + " command=" +
                  std::to_string(e.command) + " button=" + e.button);
  });
  n.run(5000);
  std::lock_guard lock(mutex);
  EXPECT_EQ(got, (std::vector<std::string>{
                     "1000 pick window=(any) class=#32770 page= control=1008 text= index=- item=무선 LAN on=1 command=0 button=left",
                     "2000 type window=Profile class= page=CEditView control=1002 text=Home append index=- item=- on=1 command=0 button=left",
                     "3000 tray_menu window=(any) class= page= control=0 text= index=- item=- on=1 command=57664 button=left",
                     "3000 check window= class= page= control=1004 text= index=- item=- on=0 command=0 button=left",
                 }));
  // An event that finds nothing to act on would leave this line in the trace; here the hook has to
  // count as taking all four.
  EXPECT_FALSE(n.traced("nothing to change"));
}

TEST(Scenarios, EveryScenarioOfTheTreeLoadsAndRunsAMinute) {
  size_t count = 0;
  // The directory is fixed at build time by a macro.
  for (const auto& entry : std::filesystem::directory_iterator(QRV_SCENARIO_DIR)) {
    if (entry.path().extension() != ".toml") continue;
    ++count;
    Scenario s;
    std::string error;
    // Loaded by path first, so that a failure names the real file; the notebook below is built
    // from text and would not know it.
    ASSERT_TRUE(ScenarioParser::loadFile(entry.path().string(), s, error)) << error;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    Notebook n(text.str());
    // One minute of virtual time, so the loop does not wait for real minutes.
    n.run(60000);
  }
  // Without a lower limit a wrong or empty directory would pass, as the loop would have nothing to
  // check.
  EXPECT_GE(count, 9u) << "default plus the listed cases";
}

TEST(Scenarios, BuiltInDefaultIsTheFileOfTheTree) {
  std::ifstream in(std::string(QRV_SCENARIO_DIR) + "/default.toml");
  std::stringstream text;
  text << in.rdbuf();
  // Byte for byte, so an edit to default.toml has to reach the built-in copy too.
  EXPECT_EQ(defaultScenarioText(), text.str());
  Scenario s;
  std::string error;
  ASSERT_TRUE(ScenarioParser::loadDefault(s, error)) << error;
  // The built-in text carries a bare file name, since it was not read from a path.
  EXPECT_EQ(s.source, "default.toml");
}

TEST(Scenarios, DefaultNotebookRunsForAVirtualHour) {
  // Braces are needed: with parentheses this line would declare a function named n instead of
  // building a notebook.
  Notebook n{std::string(defaultScenarioText())};
  auto f = openDriver(n.nb());
  DriverClient c(*f);
  // Time for the wireless service to find and join a network; the test itself sends no join
  // request.
  n.run(10000);
  const std::string wlan = "\\DEVICE\\{5C8A1E2B-3F4D-4E6A-9B7C-1D2E3F405162}";
  EXPECT_EQ(dwordOf(c.queryOid(wlan, ndis::kOidGenMediaConnectStatus).data), 0u) << "the wireless service joined the office network";
  // Sixty steps of 60000 ms on top of the first ten seconds end at 3610000 ms, past the 3600000
  // checked below.
  for (int minute = 0; minute < 60; ++minute) {
    n.run(60000);
    // Asked every minute, so the list has to answer throughout the timeline and not only at its
    // end.
    EXPECT_TRUE(c.queryOid(wlan, ndis::kOid80211BssidList).ok);
  }
  EXPECT_GE(n.clock.monotonicMs(), 3600000u);
  // Shows that the run got as far as the resume event, so the checks also cover the time after it.
  EXPECT_TRUE(n.traced("timeline: resume"));
  EXPECT_TRUE(n.traced("sim: notebook of test.toml, seed 20061018"));
  // No event of the default timeline may turn out to be without effect, for instance unplugging a
  // cable that is already out.
  EXPECT_FALSE(n.traced("nothing to change"));
  EXPECT_FALSE(n.traced("registry write failed"));
  std::vector<platform::IpAdapterInfo> info;
  ASSERT_EQ(n.nb().ipHelper().getAdaptersInfo(info), platform::ERROR_SUCCESS);
  // Index 1 relies on the order in which the adapters are listed.
  EXPECT_EQ(info[1].addresses[0].address, "10.20.0.100") << "the cable came back at 30 minutes";
}

TEST(Scenarios, SameScenarioGivesTheSameNotebookTrace) {
  // Each call builds its own notebook, so the two runs share no state and can agree only if the
  // simulation is repeatable.
  auto run = [] {
    Notebook n{std::string(defaultScenarioText())};
    n.run(600000);
    std::vector<std::string> lines;
    for (const std::string& l : n.trace.lines()) {
      // Keeps the simulator's own lines and leaves the rest of the trace out of the comparison.
      if (l.find("sim:") != std::string::npos) lines.push_back(l);
    }
    return lines;
  };
  // Comparing the vectors checks the number of lines and their order as well as their text. An
  // event that depended on real time or on an unseeded random number would show up here.
  EXPECT_EQ(run(), run());
}

}  // namespace
}  // namespace qrv::sim::test
