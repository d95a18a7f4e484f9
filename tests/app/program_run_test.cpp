// The program binary started as a user starts it: headless runs over the scenarios of
// the tree (exit codes and what the trace shows), and a second start of the program while
// a first one runs.

#include "program_child.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using qrv::app::testing::Child;
using qrv::app::testing::kProgram;
using qrv::app::testing::spawn;
using qrv::app::testing::SpawnOptions;

// The directory of the scenario files, set by the build; headless() adds a slash and the file
// name.
const std::string kScenarios = QRV_SCENARIO_DIR;

// Gives each test its own machine directory, where the program keeps its stored state. Starts that
// share the directory act on the same store and find each other as running copies, which the tests
// of a second start and of the command line rely on.
class ProgramRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the six X characters, so this has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/qrv-run-XXXXXX";
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no program is started with
    // an empty directory name.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    machine_ = pattern;
  }
  // Runs after a failed assertion too, and takes along whatever files a test wrote into the
  // directory.
  void TearDown() override { fs::remove_all(machine_); }

  // A headless run of `seconds` virtual seconds; returns the exit code and fills `trace`.
  int headless(const std::string& scenario, double seconds, std::string& trace,
               const std::vector<std::string>& extra = {}) {
    // The first entry is also the path that spawn starts. to_string gives a double six decimals,
    // so 7.5 is passed as 7.500000.
    std::vector<std::string> args = {kProgram, "--headless", "--trace", "--machine", machine_,
                                     "--until", std::to_string(seconds)};
    // An empty name passes no scenario at all, and the program then runs on its built-in notebook.
    if (!scenario.empty()) {
      args.push_back("--scenario");
      args.push_back(kScenarios + "/" + scenario);
    }
    args.insert(args.end(), extra.begin(), extra.end());
    // Without options spawn sends standard error to /dev/null, so the trace holds standard output
    // alone.
    Child c = spawn(args);
    // finish has to come before c.text is used: it reads the pipe to its end and then collects the
    // exit status. It gives -1 when the program was killed, which differs from the 255 of a
    // program that returned -1.
    const int code = c.finish();
    trace = c.text;
    return code;
  }

  std::string machine_;
};

// Plain substring search over the whole trace; it tells neither where nor how often the text
// occurs.
bool has(const std::string& trace, const std::string& s) { return trace.find(s) != std::string::npos; }

TEST_F(ProgramRun, ScenariosStartAndEndAsTheyShould) {
  struct Case {
    const char* scenario;
    // The status as the parent sees it. The system keeps the low eight bits, so a program ending
    // with -1 gives 255 here while its own trace line says exit=-1.
    int exitCode;
    // Looked for independently, so their order in the trace is not checked.
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {"", 0,
       {"tray: add id=167 icon=129 tip=\"Quorvane\"", "driver: open", "window: show QRV3MainFrame \"Quorvane\"",
        "driver: closed", "tray: delete id=167", "runner: end exit=0"},
       {"msgbox:"}},
      {"driver_missing.toml", 255,
       {"msgbox: caption=\"Quorvane (3.0107.0216.01)\" icon=stop buttons=ok text=\"Failed to intialize driver",
        "runner: end exit=-1"},
       {"window: show"}},
      {"driver_old_version.toml", 255,
       {"text=\"Illegal Driver Version\\nReinstall Quorvane\"", "runner: end exit=-1"},
       {"window: show"}},
      {"driver_not_started.toml", 0, {"driver: open", "window: show QRV3MainFrame"}, {"msgbox:"}},
      {"restricted_user.toml", 0,
       {"tray: add id=166 icon=129", "tray: modify id=166 tip=\"Quorvane (3.0107.0216.01)\\nCan't use in restrict user\"",
        "tray: modify id=166 icon=173"},
       {"driver: open", "window: show"}},
      {"korean.toml", 0, {"tray: add id=164 icon=128", "window: show QRV3MainFrame"}, {}},
  };
  for (const auto& c : cases) {
    std::string trace;
    // Not fatal, so one failing scenario does not hide the results of those after it.
    EXPECT_EQ(headless(c.scenario, 5, trace), c.exitCode) << c.scenario << "\n" << trace;
    for (const auto& s : c.present) EXPECT_TRUE(has(trace, s)) << c.scenario << " lacks: " << s << "\n" << trace;
    for (const auto& s : c.absent) EXPECT_FALSE(has(trace, s)) << c.scenario << " has: " << s << "\n" << trace;
    // The next scenario must not start from the profiles and settings this one stored. remove_all
    // deletes the directory itself as well, so it is made again.
    fs::remove_all(machine_);
    fs::create_directories(machine_);
  }
}

TEST_F(ProgramRun, TheSystemsWirelessServiceIsTakenOverOrLeftAsItStands) {
  struct Case {
    const char* scenario;
    std::vector<std::string> present;
    // Giving just the channel name, as in "wzc:", demands that the channel stays silent for the
    // whole run.
    std::vector<std::string> absent;
  } cases[] = {
      {"wzc_takeover.toml",
       {"wzc: manages {5C8A1E2B-3F4D-4E6A-9B7C-1D2E3F405162} (ControlFlags 0x0001801F)", "wzc: initializing window open",
        "wzc: stop sent", "wzc: ControlFlags of {5C8A1E2B-3F4D-4E6A-9B7C-1D2E3F405162} 0x0001801F -> 0x0001001F",
        "wzc: start sent", "wzc: initializing window closed", "runner: end exit=0"},
       {"msgbox:"}},
      {"wzc_stuck_stop.toml",
       {"wzc: still stop pending after 30000 ms: not waiting longer", "0x0001801F -> 0x0001001F",
        "text=\"Another Wireless Client sets this device\"", "wzc: initializing window closed",
        "window: show QRV3MainFrame", "runner: end exit=0"},
       {}},
      {"wzc_absent.toml", {"window: show QRV3MainFrame", "runner: end exit=0"}, {"wzc:", "msgbox:"}},
  };
  for (const auto& c : cases) {
    std::string trace;
    // 40 virtual seconds, because the stuck service is waited for during 30000 ms before the start
    // goes on; a shorter run could end before the message box and the main window. In both
    // rewrites of ControlFlags, 0x0001801F becomes 0x0001001F: bit 0x8000 is cleared and the rest
    // stays.
    EXPECT_EQ(headless(c.scenario, 40, trace), 0) << c.scenario << "\n" << trace;
    for (const auto& s : c.present) EXPECT_TRUE(has(trace, s)) << c.scenario << " lacks: " << s << "\n" << trace;
    for (const auto& s : c.absent) EXPECT_FALSE(has(trace, s)) << c.scenario << " has: " << s << "\n" << trace;
    fs::remove_all(machine_);
    fs::create_directories(machine_);
  }
}

// The lines of some channels, in order, with their times.
std::vector<std::string> channelLines(const std::string& trace, const std::vector<std::string>& channels) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < trace.size()) {
    size_t end = trace.find('\n', start);
    // A last line without a newline, as a program that was cut off may leave, runs to the end of
    // the trace.
    if (end == std::string::npos) end = trace.size();
    const std::string line = trace.substr(start, end - start);
    for (const std::string& c : channels) {
      // The time fills 12 columns, so a real channel name is found with its leading space at
      // position 12. The bound of 14 keeps out lines that merely mention such a name further on in
      // their text.
      if (line.find(" " + c + ": ") != std::string::npos && line.find(" " + c + ": ") < 14) out.push_back(line);
    }
    // Steps over the newline; after an unterminated last line this lies past the end and stops the
    // loop.
    start = end + 1;
  }
  return out;
}

// The main page worked from the timeline: Activate, a row picked and moved up (its order
// rewritten), Apply, automatic switching on; the page's own reading shows each step.
TEST_F(ProgramRun, TheMainPageIsWorkedFromTheTimeline) {
  std::string trace;
  // Fatal, as the lines looked up below mean little if the run did not end well.
  ASSERT_EQ(headless("main_page_at_work.toml", 45, trace), 0) << trace;
  const std::vector<std::string> lines = channelLines(trace, {"drive", "controls", "apply", "profiles"});
  // Hides the function of the same name. It searches the kept lines one by one, so an expected
  // text must lie within a single line of the four channels.
  const auto has = [&](const std::string& what) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(what) != std::string::npos; });
  };
  // Fragments without times, and their order is not checked. The two readings of the list still
  // tell the steps apart: Office is in row 0 at first, and after the move and the switch Home WEP
  // is there, with an added [18] column.
  for (const char* expected : {
           "drive: click QRV3MainFrame \"Quorvane\" page CQRV3View button 1035",
           "apply: start adapter 0 \"Office\" mode 0",
           "controls: static 1024 \"Office\"",
           "controls: list 1039 row 0: [17] | [2] | [7] | Office | office | ",
           "controls: list 1039 row 1: [14] | [2] | [5] | Home WEP | home-wep | ",
           "drive: pick QRV3MainFrame \"Quorvane\" page CQRV3View list 1039: row 1",
           "profiles: orders renumbered 2",
           "apply: start adapter 0 \"Home WEP\" mode 1",
           "drive: check QRV3MainFrame \"Quorvane\" page CQRV3View radio 1150: picked",
           // Automatic switching on: the check-box column, Home WEP first in the order.
           "controls: list 1039 row 0: [20] | [18] | [2] | [5] | Home WEP | home-wep",
           "controls: list 1039 row 1: [14] | [18] | [2] | [7] | Office | office",
       }) {
    EXPECT_TRUE(has(expected)) << expected << "\n" << trace;
  }
  // A timeline step that cannot be carried out is logged as refused and the run goes on to exit 0,
  // so the exit code alone would not show it.
  EXPECT_FALSE(has(": refused")) << trace;
}

// Two profiles made from nothing through the editor from the timeline: a WEP profile on
// the wireless adapter (wireless page, then TCP/IP page) and a fixed-address profile on
// the wired adapter, which is then edited, renamed and applied; the key typed never
// shows in the trace.
TEST_F(ProgramRun, TheEditorMakesEditsRenamesAndAppliesProfilesFromTheTimeline) {
  std::string trace;
  ASSERT_EQ(headless("editor_at_work.toml", 62, trace), 0) << trace;
  // The editor channel is added here, since it logs the values of the wireless page when Next is
  // pressed.
  const std::vector<std::string> lines = channelLines(trace, {"drive", "controls", "editor", "profiles", "apply"});
  const auto has = [&](const std::string& what) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(what) != std::string::npos; });
  };
  // The first two literals join into one expected line. The rename and apply show in row 1, which
  // reads [14] with the name Desk fixed and later [17] with Desk office, at the same address.
  for (const char* expected : {
           "editor: next \"Home key\": ssid \"home-wep\" band 1 channel 11 ap privacy 1 auth 0 encryption 1 "
           "index 1, key of 10 characters",
           "profiles: saved \"Home key\" wireless order=3",
           "controls: list 1039 row 2: [14] | [2] | [5] | Home key | home-wep | ",
           "profiles: saved \"Desk fixed\" wired order=2",
           "controls: list 1039 row 1: [14] | [3] | [15] | Desk fixed | Manual IP | 192.168.10.5",
           // Edited: the page shows the stored values, the new name replaces the old key, and
           // the profile is applied and marked in use.
           "controls: edit 1301 \"Desk fixed\" limit=30",
           "controls: ipaddress 1313 \"192.168.10.5\"",
           "profiles: renamed \"Desk fixed\" to \"Desk office\"",
           "apply: end adapter 1 \"Desk office\" result 0",
           "controls: list 1039 row 1: [17] | [3] | [15] | Desk office | Manual IP | 192.168.10.5",
       }) {
    EXPECT_TRUE(has(expected)) << expected << "\n" << trace;
  }
  EXPECT_FALSE(has(": refused")) << trace;
  // Searches the full trace instead of the filtered lines, because a leak in another channel would
  // count as well. The key has ten characters, and the editor line above gives just that length.
  EXPECT_EQ(trace.find("1A2B3C4D5E"), std::string::npos) << "the key typed is in the trace";
}

TEST_F(ProgramRun, TheTimelineDrivesTheWindowsAsAUserDoes) {
  std::string trace;
  // The run ends at 7.5 s, which is also the time of the last expected line, the main window being
  // hidden.
  ASSERT_EQ(headless("driving_the_windows.toml", 7.5, trace), 0) << trace;
  // What the pages show is their own business (their tests read it); here the page is read
  // and a box ticked on it shows so.
  std::vector<std::string> got;
  // True while the lines read belong to the listing of a page. It decides which controls lines are
  // dropped.
  bool inPage = false;
  for (const std::string& line : channelLines(trace, {"drive", "controls", "window", "menu"})) {
    const bool controls = line.find(" controls: ") != std::string::npos;
    if (!controls) {
      // A line of another channel ends the listing. Dialog listings carry no " page ", so those of
      // the About box are kept in full.
      inPage = false;
    } else if (line.find(" page ") != std::string::npos) {
      inPage = true;  // a page's first line
    } else if (inPage && line.find("check 1212 ") == std::string::npos) {
      // Drops the rest of a page's controls, so a change to a page's contents does not break this
      // test; check box 1212 stays because the timeline ticks it.
      continue;
    }
    got.push_back(line);
  }
  // Compares whole lines with their times, so order, timing and extra lines count here. Two
  // refusals are expected: the menu at 1.600, while the About box disables the main window, and
  // the click at 7.000 on a button that is hidden by then.
  EXPECT_EQ(got, (std::vector<std::string>{
                     "       0.000 window: show QRV3MainFrame \"Quorvane\"",
                     "       1.000 drive: menu QRV3MainFrame \"Quorvane\" command 57664 \"About Quorvane(&A)\"",
                     "       1.000 window: show #32770 \"About Quorvane\"",
                     "       1.500 controls: #32770 \"About Quorvane\"",
                     "       1.500 controls: picture 1080 \"\" image=129",
                     "       1.500 controls: static 1075 \"Quorvane\" slide 3 colour 189,0,96",
                     "       1.500 controls: static 1076 \"(3.0107.0216.01)\" slide 3 colour 96,0,189",
                     "       1.500 controls: static 1077 \"Brenlow Electronics ©\" slide 3 colour 189,0,0",
                     "       1.500 controls: static 1081 \"All rights reserved.\"",
                     "       1.500 controls: button 1 \"Close\" default",
                     "       1.600 drive: menu QRV3MainFrame \"Quorvane\" command 57664: refused, the window is disabled",
                     "       2.000 drive: escape #32770 \"About Quorvane\": to button 1",
                     "       2.000 window: hide #32770 \"About Quorvane\"",
                     "       3.000 drive: tray menu command 57664: right-click icon 167",
                     "       3.000 menu: popup About Quorvane(&A)=57664, -, Open Quorvane(&O)=32776, Activate Quorvane(&S)=32775, "
                     "-, Exit(&X)=32773",
                     "       3.000 menu: chosen 57664",
                     "       3.000 window: show #32770 \"About Quorvane\"",
                     "       3.500 drive: click #32770 \"About Quorvane\" button 1",
                     "       3.500 window: hide #32770 \"About Quorvane\"",
                     "       4.000 drive: tray click icon 167",
                     "       4.000 window: hide QRV3MainFrame \"Quorvane\"",
                     "       4.500 drive: tray click icon 167",
                     "       4.500 window: show QRV3MainFrame \"Quorvane\"",
                     "       5.000 controls: QRV3MainFrame \"Quorvane\" page CQRV3View",
                     "       5.500 drive: menu QRV3MainFrame \"Quorvane\" command 32777 \"Setting(&S)\"",
                     "       6.000 drive: check QRV3MainFrame \"Quorvane\" page QRV3Option check 1212: ticked",
                     "       6.100 controls: QRV3MainFrame \"Quorvane\" page QRV3Option",
                     "       6.100 controls: check 1212 \"Enable 802.3 Network checking\" checked",
                     "       6.500 drive: click QRV3MainFrame \"Quorvane\" page QRV3Option button 1241",
                     "       7.000 drive: click QRV3MainFrame \"Quorvane\" page QRV3Option button 1241: refused, hidden",
                     "       7.500 window: hide QRV3MainFrame \"Quorvane\"",
                 }));
}

TEST_F(ProgramRun, AutostartFlagKeepsTheFrameHidden) {
  std::string trace;
  // The flag is passed in this mixed case, and with no scenario the built-in notebook is used.
  EXPECT_EQ(headless("", 3, trace, {"-aUtOsTaRtFrOmReG"}), 0);
  EXPECT_FALSE(has(trace, "window: show")) << trace;
  // Shows that the start went through as usual, so the missing window is not the result of a start
  // that failed.
  EXPECT_TRUE(has(trace, "tray: modify id=167 tip=\"Quorvane (3.0107.0216.01)\""));
}

TEST_F(ProgramRun, ABadScenarioIsRefusedWithItsFileAndLine) {
  // Written inside the machine directory, so TearDown removes it.
  const std::string bad = machine_ + "/bad.toml";
  FILE* f = fopen(bad.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("[machine]\nadmn = true\n", f);
  // Closing flushes the buffered text; the child would otherwise find the file empty or
  // incomplete.
  fclose(f);
  Child c = spawn({kProgram, "--headless", "--machine", machine_, "--scenario", bad, "--until", "1"});
  // Status 2 stands for bad use or bad input, as in the command-line tests below. This spawn
  // discards standard error, so the status is what is checked.
  EXPECT_EQ(c.finish(), 2);
}

TEST_F(ProgramRun, TheCommandLineFollowsTheUsualConventions) {
  struct Case {
    std::vector<std::string> args;
    // Prefixes are compared from the start of each entry, so DISPLAY= does not cover
    // WAYLAND_DISPLAY= and both are listed to leave the program without a display.
    std::vector<std::string> env;  // dropped from the environment
    int exitCode;
    std::vector<std::string> present;
    // Texts that would show the wrong path was taken. "cannot read" would mean that --headless was
    // used as the value of --scenario, and ":0:" that a file which could not be opened was
    // reported with a line number.
    std::vector<std::string> absent;
  } cases[] = {
      {{"--help"}, {}, 0,
       {"Usage: quorvane [OPTION]...", "--scenario FILE", "60 virtual", "-aUtOsTaRtFrOmReG  started at log-on"},
       {"runner: start"}},
      {{"--headless", "--version"}, {}, 0, {"quorvane 3.0107.0216.01\n"}, {"runner: start"}},
      {{"--headless", "--until=1", "--frobnicate"}, {}, 2, {"quorvane: unknown option '--frobnicate'", "--help"},
       {"runner: start"}},
      {{"--scenario", "--headless", "--until", "1"}, {}, 2, {"quorvane: --scenario needs a value"},
       {"runner: start", "cannot read"}},
      {{"--headless", "--until", "1", "--scenario", "/nonexistent/office.toml"}, {}, 2,
       {"cannot read the scenario /nonexistent/office.toml: No such file or directory"}, {":0:"}},
      // The autostart flag goes past the runner to the program.
      {{"--headless", "--trace", "--until", "1", "-aUtOsTaRtFrOmReG"}, {}, 0, {"runner: end exit=0"}, {"window: show"}},
      {{"--until", "1"}, {"DISPLAY=", "WAYLAND_DISPLAY="}, 1, {"no display", "use --headless"}, {"runner: start"}},
  };
  for (const auto& c : cases) {
    // The machine directory comes first, so the case's own arguments, including one that lacks its
    // value, end the command line as written.
    std::vector<std::string> args = {kProgram, "--machine", machine_};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Standard error joins the pipe, so a message is found whichever of the two streams it was
    // written to.
    Child child = spawn(args, SpawnOptions{{}, c.env, true});
    // The last argument labels the case in failures; back() needs the argument lists in the table
    // to be non-empty.
    const std::string what = c.args.back();
    EXPECT_EQ(child.finish(), c.exitCode) << what << "\n" << child.text;
    for (const auto& t : c.present) EXPECT_TRUE(has(child.text, t)) << what << " lacks: " << t << "\n" << child.text;
    for (const auto& t : c.absent) EXPECT_FALSE(has(child.text, t)) << what << " has: " << t << "\n" << child.text;
  }
}

// A start that waits three seconds for an absent wireless service: the timeline's first
// entries and --until still count from when the windows exist, and a run without --until
// ends a minute after the timeline's last entry.
TEST_F(ProgramRun, TheTimelineAndTheRunLengthCountFromWhenTheWindowsExist) {
  const std::string scenario = machine_ + "/slow-start.toml";
  FILE* f = fopen(scenario.c_str(), "w");
  ASSERT_NE(f, nullptr);
  // The two entries are at 0 and 1500 ms of the timeline. Since the windows exist after 3 s, they
  // are expected in the trace at 3.000 and 4.500.
  fputs(R"([services]
wzcsvc = "absent"

[[segments]]
name = "lan"
gateway = "192.168.0.1"

[[adapters]]
id = "eth"
guid = "{9E0B7D43-A2C1-4F58-8E36-7B5D19C0A4F2}"
description = "Broadcom 440x 10/100 Integrated Controller"
kind = "wired"
cable = "lan"

[[timeline]]
at_ms = 0
action = "unplug"
adapter = "eth"

[[timeline]]
at_ms = 1500
action = "plug"
adapter = "eth"
segment = "lan"
)",
        f);
  fclose(f);
  struct Case {
    std::vector<std::string> until;
    // With --until 2 the end is 3 + 2 = 5 s. Without it, the end is 3 s of start, 1.5 s to the
    // last entry and 60 s more, 64.5 s.
    std::string end;
  } cases[] = {{{"--until", "2"}, "       5.000 runner: end exit=0"}, {{}, "      64.500 runner: end exit=0"}};
  for (const auto& c : cases) {
    std::vector<std::string> args = {kProgram, "--headless", "--trace", "--scenario", scenario};
    args.insert(args.end(), c.until.begin(), c.until.end());
    Child child = spawn(args);
    EXPECT_EQ(child.finish(), 0) << child.text;
    // The leading spaces and the newline are part of each text, so the time column is matched in
    // full and nothing may follow on the line.
    const std::vector<std::string> inOrder = {
        "       3.000 window: show QRV3MainFrame \"Quorvane\"\n", "       3.000 runner: timeline start\n",
        "       3.000 timeline: unplug eth\n", "       4.500 timeline: plug eth lan\n", c.end + "\n"};
    // Each search starts where the previous match ended, which turns plain finds into a check of
    // the order.
    size_t at = 0;
    for (const std::string& line : inOrder) {
      const size_t found = child.text.find(line, at);
      EXPECT_NE(found, std::string::npos) << "lacks, or out of order: " << line << child.text;
      // After a miss the position stays where it was, so the lines that follow are still checked
      // against the last one found.
      if (found != std::string::npos) at = found + line.size();
    }
  }
}

// The command line as a user types it, with no instance running: list reads the store
// the run left behind, the commands that need the running program say so, bad use ends
// with exit status 2 and help with 0.
TEST_F(ProgramRun, TheCommandLineWithoutARunningProgram) {
  std::string trace;
  ASSERT_EQ(headless("", 1, trace), 0) << trace;  // the built-in notebook stores its profiles
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string said;  // standard output and error together
  };
  // The cases run in this order on one store: the export writes the p.toml that both imports read.
  // The first import keeps the stored profiles because the names exist already, and the one with
  // --replace overwrites them.
  const Case cases[] = {
      {{"list", "--machine", machine_}, 0, "wireless  1     Office "},
      {{"--machine", machine_, "list", "--json"}, 0, "{\"version\":1,\"profiles\":[{\"name\":\"Office\""},
      {{"list", "--machine=" + machine_, "--adapter", "1"}, 2, "--adapter needs the running program"},
      {{"status", "--machine", machine_}, 2, "no instance runs for " + machine_},
      {{"apply", "Office", "--machine", machine_}, 2, "no instance runs for " + machine_},
      {{"apply", "--machine", machine_}, 2, "apply needs a profile name"},
      {{"list", "--nonsense", "--machine", machine_}, 2, "unknown option '--nonsense'"},
      {{"status", "--help"}, 0, "usage: quorvane status"},
      {{"list", "--machine", machine_ + "/absent"}, 2, "there is no machine directory"},
      {{"export", machine_ + "/p.toml", "--machine", machine_, "--with-keys"}, 0, "as plain text"},
      {{"import", machine_ + "/p.toml", "--machine", machine_}, 0, "kept the stored "},
      {{"import", machine_ + "/p.toml", "--replace", "--machine", machine_, "--json"}, 0, "\"replaced\":[\""},
      {{"import", machine_ + "/none.toml", "--machine", machine_}, 2, "cannot be read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::vector<std::string> args = {kProgram};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Joined output, because some of the expected texts are results and others are warnings or
    // errors.
    Child child = spawn(args, SpawnOptions{{}, {}, true});
    EXPECT_EQ(child.finish(), c.exit) << child.text;
    EXPECT_NE(child.text.find(c.said), std::string::npos) << child.text;
  }
}

// With a copy running (on real time, parked off-screen), the commands go to it: list
// answers from the program, status shows its adapters, and an apply the program finds
// unusable ends with exit status 1 and the program's reason.
TEST_F(ProgramRun, TheCommandLineReachesTheRunningProgram) {
  // Started without --headless, because a headless run uses virtual time and would be over at
  // once. The platform variable is given explicitly, as spawn strips an inherited one. The 60
  // seconds bound the child's life if the test stops before killing it.
  Child first = spawn({kProgram, "--trace", "--machine", machine_, "--until", "60", "-aUtOsTaRtFrOmReG"},
                      {"QT_QPA_PLATFORM=offscreen"});
  // Waits until the tray tip shows the version, the sign that the start is done; a command sent
  // sooner might find no instance. Fatal, since the commands below need the running copy.
  ASSERT_TRUE(first.readUntil("tip=\"Quorvane (3.0107.0216.01)\"", 30)) << first.text;
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string said;
  };
  // Exit status 1 means the program got the request and could not do it, 2 that the request itself
  // was wrong, such as adapter 9. The import reads what the export just wrote, so the profiles are
  // all kept and none is imported or replaced.
  const Case cases[] = {
      {{"list", "--adapter", "1", "--json"}, 0, "\"name\":\"Office\",\"kind\":\"wireless\""},
      {{"status"}, 0, "adapter 1 (shown): "},
      {{"status", "--json"}, 0, "\"adapters\":[{\"number\":1,"},
      {{"apply", "Nowhere", "--adapter", "1"}, 1, "Nowhere was not applied to adapter 1"},
      {{"apply", "Office", "--adapter", "9"}, 2, "there is no adapter 9"},
      {{"export", machine_ + "/p.toml"}, 0, "exported "},
      {{"import", machine_ + "/p.toml", "--json"}, 0, "\"imported\":[],\"replaced\":[],\"kept\":[\"Home WEP\",\"Office\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // The same --machine value is what leads a command to the running copy.
    std::vector<std::string> args = {kProgram, "--machine", machine_};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Child command = spawn(args, SpawnOptions{{}, {}, true});
    EXPECT_EQ(command.finish(), c.exit) << command.text;
    EXPECT_NE(command.text.find(c.said), std::string::npos) << command.text;
  }
  // Ends the copy well before its 60 seconds are up.
  kill(first.pid, SIGTERM);
  // Drains the pipe and reaps the process, so it is gone before TearDown removes its directory.
  // The status is ignored, because an end by signal is expected here.
  first.finish();
}

TEST_F(ProgramRun, ASecondStartBringsTheFirstForwardAndEnds) {
  // The first copy runs on real time (started from the Run entry, so parked off-screen);
  // the second is started while it runs, as a user would.
  Child first = spawn({kProgram, "--trace", "--machine", machine_, "--until", "60", "-aUtOsTaRtFrOmReG"},
                      {"QT_QPA_PLATFORM=offscreen"});
  ASSERT_TRUE(first.readUntil("tip=\"Quorvane (3.0107.0216.01)\"", 30)) << first.text;
  // Matters for the last check: readUntil searches the text gathered so far, so a window shown at
  // the start would pass for the effect of the second copy.
  EXPECT_FALSE(has(first.text, "window: show"));

  // Uses the same machine directory, which makes it a second start of the same program even though
  // it is headless and the first is not.
  Child second = spawn({kProgram, "--headless", "--trace", "--machine", machine_, "--until", "5"});
  // Handing over to the first copy counts as success, not as an error.
  EXPECT_EQ(second.finish(), 0);
  EXPECT_FALSE(has(second.text, "tray: add")) << "the second copy ends before it makes anything\n" << second.text;

  // Reads on from the first copy's pipe; the time limit allows for the request to reach it in real
  // time.
  EXPECT_TRUE(first.readUntil("window: show QRV3MainFrame \"Quorvane\"", 30)) << first.text;
  kill(first.pid, SIGTERM);
  first.finish();
}

}  // namespace
