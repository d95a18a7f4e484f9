// The profile file of export and import: what is written reads back as it was, and a
// file that is wrong in any way is refused with every problem's line and key.

#include "app/profile_file.h"

#include "platform/ipv4_dword.h"
#include "profiles/registry_layout.h"

#include <gtest/gtest.h>

namespace qrv::app {
namespace {

using platform::ipv4DwordFromText;

// A wireless profile with its fields set by hand, so that a value lost between writer and reader
// shows in the comparison. withKey sets keyData and hasKey together; the two have to agree.
FileProfile wirelessProfile(const std::string& name, int32_t order, bool withKey) {
  FileProfile p;
  p.record.name = name;
  p.record.order = order;
  p.record.autoSwitch = 1;
  netconfig::AdapterEntry& w = p.record.wireless;
  w.wireless = 1;
  // The quotes need escaping in the written text, and the accented letter takes two bytes in
  // UTF-8, so both are tested on the way out and back.
  w.ssid = "café \"net\"";
  w.networkType = profiles::kBandA;
  // 5000000 + 745000 = 5745000 kHz, the centre of channel 149 in the 5 GHz band; the frequency has
  // to match the band set above.
  w.frequencyKHz = 5000000 + 5000 * 149;
  w.privacy = 1;
  w.authMode = 1;
  w.encryption = 1;
  w.keyIndex = 2;
  // Ten hexadecimal digits, the length of a 40-bit WEP key. The digits also serve as a marker that
  // the round trip searches for in the written text.
  w.keyData = withKey ? "0123456789" : "";
  p.hasKey = withKey;
  p.record.tcpip.dhcpIp = 1;
  p.record.tcpip.dhcpDns = 1;
  // The value holds one backslash, which a double-quoted TOML string must escape to be read back
  // unchanged.
  p.record.tcpip.printer = "HP LaserJet 4\\Office";
  return p;
}

// A wired profile: with dhcp it stands outside the order (-1) and has no addresses set; without
// it, it has order 7 and fixed addresses. dns2 is left untouched either way, so an unset second
// server is compared too.
FileProfile wiredProfile(const std::string& name, bool dhcp) {
  FileProfile p;
  p.record.name = name;
  p.record.order = dhcp ? -1 : 7;
  profiles::TcpipSettings& t = p.record.tcpip;
  t.dhcpIp = dhcp ? 1 : 0;
  t.dhcpDns = dhcp ? 1 : 0;
  if (!dhcp) {
    // The results are dereferenced without a check, so the texts here must be addresses that
    // parse.
    t.ip = *ipv4DwordFromText("192.168.0.1");
    t.subnet = *ipv4DwordFromText("255.255.255.0");
    t.gateway = *ipv4DwordFromText("192.168.0.254");
    t.dns1 = *ipv4DwordFromText("10.0.0.53");
  }
  return p;
}

TEST(ProfileFile, WrittenProfilesReadBackAsTheyWere) {
  ProfileFile file;
  // The orders run 3, 1, 7, -1 on purpose: the loop below compares by index, so the file has to
  // keep the sequence of the vector and not sort by order.
  file.profiles = {wirelessProfile("Office", 3, true), wirelessProfile("Cafe", 1, false), wiredProfile("Desk", false),
                   wiredProfile("Roam", true)};
  // An ad hoc builder: fixed address, outside the order.
  FileProfile adhoc = wirelessProfile("Meeting", -1, false);
  // The builder flag goes with the fixed address set below; the reader refuses this combination on
  // DHCP.
  adhoc.record.wireless.adHoc = 1;
  adhoc.record.wireless.constructAdhoc = 1;
  // Privacy is off, but authMode, encryption and keyIndex keep the helper's values and are still
  // compared, so they must survive without privacy.
  adhoc.record.wireless.privacy = 0;
  // Replaces the whole TCP/IP part, the helper's printer included; the name "x" is thrown away
  // with the temporary profile.
  adhoc.record.tcpip = wiredProfile("x", false).record.tcpip;
  file.profiles.push_back(adhoc);
  file.previousLayout = {"Old one"};

  const std::string text = writeProfileFile(file);
  ProfileFile back;
  std::vector<FileProblem> problems;
  // GoogleTest evaluates the streamed message only on failure, so front() is not called on the
  // empty list of a successful read.
  ASSERT_TRUE(readProfileFile(text, back, problems)) << problemLine("f", problems.front()) << "\n" << text;
  // Fatal, because the loop below indexes back.profiles with the positions of file.profiles.
  ASSERT_EQ(back.profiles.size(), file.profiles.size());
  EXPECT_EQ(back.previousLayout, file.previousLayout);
  for (size_t i = 0; i < file.profiles.size(); ++i) {
    const profiles::ProfileRecord& a = file.profiles[i].record;
    const profiles::ProfileRecord& b = back.profiles[i].record;
    SCOPED_TRACE(a.name);
    EXPECT_EQ(b.name, a.name);
    EXPECT_EQ(b.order, a.order);
    EXPECT_EQ(back.profiles[i].hasKey, file.profiles[i].hasKey);
    EXPECT_EQ(b.wireless.wireless, a.wireless.wireless);
    // For a wired profile just the flag is compared; the radio values and autoSwitch are checked
    // for wireless profiles alone.
    if (a.wireless.wireless == 1) {
      EXPECT_EQ(b.wireless.ssid.get(), a.wireless.ssid.get());
      EXPECT_EQ(b.wireless.networkType, a.wireless.networkType);
      EXPECT_EQ(b.wireless.frequencyKHz, a.wireless.frequencyKHz);
      EXPECT_EQ(b.wireless.adHoc, a.wireless.adHoc);
      EXPECT_EQ(b.wireless.constructAdhoc, a.wireless.constructAdhoc);
      EXPECT_EQ(b.wireless.privacy, a.wireless.privacy);
      EXPECT_EQ(b.wireless.authMode, a.wireless.authMode);
      EXPECT_EQ(b.wireless.encryption, a.wireless.encryption);
      EXPECT_EQ(b.wireless.keyIndex, a.wireless.keyIndex);
      EXPECT_EQ(b.wireless.keyData.get(), a.wireless.keyData.get());
      EXPECT_EQ(b.autoSwitch, a.autoSwitch);
    }
    const profiles::TcpipSettings &x = a.tcpip, &y = b.tcpip;
    EXPECT_EQ(std::tie(y.dhcpIp, y.dhcpDns, y.ip, y.subnet, y.gateway, y.dns1, y.dns2, y.printer),
              std::tie(x.dhcpIp, x.dhcpDns, x.ip, x.subnet, x.gateway, x.dns1, x.dns2, x.printer));
  }
  // A key is written only where there is one.
  EXPECT_NE(text.find("0123456789"), std::string::npos);
  // A profile without a key must leave the entry out, not write an empty one. The check before it
  // shows that a real key does reach the text, so this absence means something.
  EXPECT_EQ(text.find("key = \"\""), std::string::npos) << text;
}

// Each bad file is refused with the line and key of every problem it has.
TEST(ProfileFile, BadFilesNameEveryProblemWithItsLineAndKey) {
  const std::string head = "format = 1\n\n[[profiles]]\n";  // the profile's keys start on line 4
  const std::string wired = head + "name = \"Desk\"\nkind = \"wired\"\n";
  const std::string wireless = head + "name = \"Air\"\nkind = \"wireless\"\nssid = \"air\"\n";
  struct Case {
    const char* what;
    std::string text;
    // A bad value is reported on its own line, a missing key on the line of its [[profiles]]
    // header (3 here). Paths count profiles from 0; text cut off inside a value gives the bare
    // key.
    std::vector<std::pair<uint32_t, std::string>> problems;  // line, key
  };
  const Case cases[] = {
      {"unknown key", wired + "colour = \"red\"\n", {{6, "profiles[0].colour"}}},
      {"unknown key at the top", "format = 1\nprofile = 3\n", {{2, "profile"}}},
      {"wrong type", wired + "dhcp = \"yes\"\n", {{6, "profiles[0].dhcp"}}},
      {"bad address", wired + "dhcp = false\nip = \"10.0.300.1\"\ngateway = \"10.0.0.1\"\ndns1 = \"10.0.0.53\"\n",
       {{7, "profiles[0].ip"}}},
      {"fixed address without gateway", wired + "dhcp = false\nip = \"10.0.0.2\"\n", {{3, "profiles[0].gateway"}}},
      {"long name", head + "name = \"" + std::string(31, 'n') + "\"\nkind = \"wired\"\n", {{4, "profiles[0].name"}}},
      {"backslash in a name", head + "name = 'a\\b'\nkind = \"wired\"\n", {{4, "profiles[0].name"}}},
      {"only spaces", head + "name = \"   \"\nkind = \"wired\"\n", {{4, "profiles[0].name"}}},
      {"control character in a name", head + "name = \"a\\tb\"\nkind = \"wired\"\n", {{4, "profiles[0].name"}}},
      {"duplicate names, case aside", wired + "\n[[profiles]]\nname = \"DESK\"\nkind = \"wired\"\n",
       {{8, "profiles[1].name"}}},
      {"truncated inside a text", head + "name = \"Des", {{4, "name"}}},
      {"truncated in a table header", "format = 1\n[[", {{2, ""}}},
      {"truncated after a table", wireless.substr(0, wireless.find("ssid")), {{3, "profiles[0].ssid"}}},
      {"channel outside the band", wireless + "band = \"a\"\nchannel = 11\n", {{8, "profiles[0].channel"}}},
      {"unknown band", wireless + "band = \"n\"\n", {{7, "profiles[0].band"}}},
      {"bad WEP key", wireless + "privacy = true\nencryption = \"wep\"\nkey_index = 1\nkey = \"abcd\"\n",
       {{10, "profiles[0].key"}}},
      {"network name too long", head + "name = \"Air\"\nkind = \"wireless\"\nssid = \"" + std::string(33, 's') + "\"\n",
       {{6, "profiles[0].ssid"}}},
      {"ad hoc builder on DHCP", wireless + "mode = \"adhoc\"\nconstruct_adhoc = true\n", {{3, "profiles[0].dhcp"}}},
      {"wireless values in a wired profile", wired + "ssid = \"x\"\n", {{6, "profiles[0].ssid"}}},
      {"another format", "format = 2\n", {{1, "format"}}},
      {"format 0", "format = 0\n", {{1, "format"}}},
      {"format of the wrong type", "format = \"1\"\n", {{1, "format"}}},
      {"no format", "[[profiles]]\nname = \"A\"\nkind = \"wired\"\n", {{1, "format"}}},
      {"two problems at once", wired + "dhcp = 1\nprinter = 5\n", {{6, "profiles[0].dhcp"}, {7, "profiles[0].printer"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ProfileFile out;
    std::vector<FileProblem> problems;
    EXPECT_FALSE(readProfileFile(c.text, out, problems));
    // Reduced to line and key, so the wording of a message can change without touching the table.
    // The vectors must match in number and order, so an extra follow-on problem fails the case.
    std::vector<std::pair<uint32_t, std::string>> got;
    for (const FileProblem& p : problems) got.emplace_back(p.line, p.key);
    // This message is also built when the reader reported nothing, hence the guard before front().
    EXPECT_EQ(got, c.problems) << (problems.empty() ? std::string() : problemLine("f.toml", problems.front()));
  }
}

TEST(ProfileFile, ProblemsReadAsFileLineKeyAndWhat) {
  ProfileFile out;
  std::vector<FileProblem> problems;
  ASSERT_FALSE(readProfileFile("format = 1\n[[profiles]]\nname = 'a\\b'\nkind = \"wired\"\n", out, problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problemLine("/tmp/p.toml", problems[0]),
            "/tmp/p.toml:3: key 'profiles[0].name': a profile name cannot contain a backslash (\\)");
}

TEST(ProfileFile, TooManyProfilesOrTooManyBytesAreRefusedUnread) {
  std::string many = "format = 1\n";
  // The bound is inclusive, which makes kMaxFileProfiles + 1 tables. The numbered names differ, so
  // duplicates cannot add a second problem.
  for (size_t i = 0; i <= kMaxFileProfiles; ++i) {
    many += "[[profiles]]\nname = \"P" + std::to_string(i) + "\"\nkind = \"wired\"\n";
  }
  ProfileFile out;
  std::vector<FileProblem> problems;
  EXPECT_FALSE(readProfileFile(many, out, problems));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].key, "profiles");

  // The padding is a TOML comment, so size is the sole thing wrong. The text is 13 bytes over the
  // limit: 11 for the format line, one for # and one for the last newline.
  const std::string big = "format = 1\n#" + std::string(kMaxProfileFileBytes, 'x') + "\n";
  EXPECT_FALSE(readProfileFile(big, out, problems));
  // The list still held the problem of the first read, so a count of one also shows that the
  // reader does not append to old entries.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].line, 0u);
}

}  // namespace
}  // namespace qrv::app
