// The start-up's apply of the built-in wireless adapter's active profile against the
// kinds of network a user meets: open, WEP with 40- and 104-bit keys typed as text or as
// hexadecimal, WPA-PSK, ad hoc networks joined and built, and the profiles that cannot
// take: a band the adapter lacks, a WEP key that does not fit. Each case ends with its
// result code and the status texts in order, on virtual time.

#include "tests/app/startup_fixture.h"

namespace qrv::app::testing {
namespace {

/// A notebook with one built-in wireless adapter (bands b and g), `network` in range,
/// and the stored profile "P" (its lines after name and kind) as the active profile.
std::string wirelessNotebook(const std::string& network, const std::string& profile) {
  return NotebookBuilder()
      .machine("locale = 1033")
      .segment("lan", "10.30.0.1", "dhcp_pool = \"10.30.0.100\"\ntraffic_ms = 0")
      .adapter(builtInWireless("Built-in Wireless"))
      .markers("active_profile = \"P\"")
      .options("manual_switch = 1\nexclusive_mode = 1")
      .profile({"P", "wireless", profile})
      .then(network);
}

TEST_F(StartupTest, TheActiveProfileMeetsEachKindOfNetwork) {
  const std::string fixed = "dhcp = false\nip = \"10.30.0.40\"\nsubnet = \"255.255.255.0\"\n";
  struct Case {
    const char* what;
    std::string network, profile;
    int result;
    std::string lastStatus;
    bool joins;
  };
  const Case cases[] = {
      {"open", "[[networks]]\nssid = \"cafe\"\nchannel = 6\nsegment = \"lan\"", "ssid = \"cafe\"\nchannel = 6", 0,
       "In use", true},
      {"WEP 40 as text",
       "[[networks]]\nssid = \"wep5\"\nencryption = \"wep\"\nwep_key_text = \"abcde\"\nsegment = \"lan\"",
       "ssid = \"wep5\"\nencryption = \"wep\"\nkey = \"abcde\"", 0, "In use", true},
      {"WEP 104 in hexadecimal, letters in either case",
       "[[networks]]\nssid = \"wep13\"\nencryption = \"wep\"\nwep_key = \"0102030405060708090A0B0C0D\"\n"
       "segment = \"lan\"",
       "ssid = \"wep13\"\nencryption = \"wep\"\nkey = \"0102030405060708090a0B0c0D\"", 0, "In use", true},
      {"WPA-PSK with TKIP", "[[networks]]\nssid = \"psk\"\nauth = \"wpa-psk\"\nencryption = \"tkip\"\nsegment = \"lan\"",
       "ssid = \"psk\"\nauth = \"wpa-psk\"\nencryption = \"tkip\"\nkey = \"a long passphrase\"", 0, "In use", true},
      {"an ad hoc network it builds", "",
       "ssid = \"ourcell\"\nmode = \"adhoc\"\nconstruct_adhoc = true\n" + fixed, 0, "In use", false},
      {"a band the adapter lacks", "[[networks]]\nssid = \"five\"\nband = \"a\"\nchannel = 36",
       "ssid = \"five\"\nband = \"a\"\nchannel = 36", 4, "Wireless mode is mismatch to current device ", false},
      {"a WEP key that does not fit",
       "[[networks]]\nssid = \"wep5\"\nencryption = \"wep\"\nwep_key_text = \"abcde\"\nsegment = \"lan\"",
       "ssid = \"wep5\"\nencryption = \"wep\"\nkey = \"abcdf\"", 10, "Failed to set wireless network.", false},
      {"an ad hoc network to join that is not there", "", "ssid = \"nocell\"\nmode = \"adhoc\"", 10,
       "Adhoc does not found", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    const size_t before = trace_.lines().size();
    ASSERT_EQ(start(wirelessNotebook(c.network, c.profile)), StartResult::running);
    runFor(40000);
    const std::vector<std::string> all = trace_.lines();
    std::string end, joined;
    for (size_t i = before; i < all.size(); ++i) {
      if (all[i].find("apply: end adapter 0 \"P\"") != std::string::npos) end = all[i];
      if (all[i].find("sim: wlan joins") != std::string::npos) joined = all[i];
    }
    ASSERT_FALSE(end.empty()) << "no apply ended";
    EXPECT_NE(end.find("result " + std::to_string(c.result) + ":"), std::string::npos) << end;
    EXPECT_EQ(end.substr(end.size() - c.lastStatus.size() - 1), c.lastStatus + "\"") << end;
    EXPECT_EQ(!joined.empty(), c.joins) << joined;
    // A key's text never reaches the trace.
    for (size_t i = before; i < all.size(); ++i) {
      EXPECT_EQ(all[i].find("a long passphrase"), std::string::npos) << all[i];
      EXPECT_EQ(all[i].find("abcdf"), std::string::npos) << all[i];
    }
  }
}

}  // namespace
}  // namespace qrv::app::testing
