// Converting the previous version's profiles over a real registry: each old-layout form
// and what it becomes, the orders after the current profiles, damaged old profiles next
// to each other, the progress, and a rewrite failing at every registry step without an
// old profile being lost.

#include "tests/profiles/store_fixture.h"

#include "profiles/profile_conversion.h"

#include <algorithm>
#include <sstream>

namespace qrv::profiles::test {
namespace {

/// The progress window of the tests: counts and parses as the address field does.
class RecordingView final : public ConversionProgressView {
 public:
  void setRange(uint32_t count) override { range = static_cast<int>(count); }
  void step() override { ++steps; }
  // Uses the real parser, so the address texts in the old profiles go through the same rules that
  // DottedAddressTest checks.
  uint32_t parseAddress(std::string_view text) override { return parseDottedAddress(text); }
  // -1 means setRange was not called, which differs from a run that found 0 old profiles.
  int range = -1;
  int steps = 0;
};

/// One key of an old profile: its path below the profile ("" = the profile key) and values.
struct OldKey {
  std::string path;
  Values values;
};

// Holds one conversion over the fixture's registry. A test writes old profiles with putOld, runs
// convert, and reads the result back with converted (readable values) or dumpOf (the exact dump
// lines, for before and after comparisons). The view collects the progress calls and is not reset
// between runs, so a test that converts repeatedly replaces it itself.
class ConversionTest : public StoreTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because the ports below dereference reg and protection. The two
    // show callbacks stay empty: the tests call convertAll with their own view.
    StoreTest::SetUp();
    conversion = std::make_unique<ProfileConversion>(ProfileConversion::Ports{
        .registry = *reg, .protection = *protection, .clock = clock, .trace = &trace, .showPrompt = {},
        .showProgress = {}});
  }

  /// Writes old profile `name` with its keys (replacing it).
  void putOld(const std::string& name, const std::vector<OldKey>& keys) {
    HKEY root = 0;
    // An ASSERT in this helper ends only the helper, not the test that called it; the test goes on
    // with whatever was written so far.
    ASSERT_EQ(reg->createKey(HKEY_USERS, kRootKeyPath, KEY_ALL_ACCESS, &root), ERROR_SUCCESS);
    // The result is ignored because the profile usually does not exist yet. Without the deletion,
    // values of an earlier profile of the same name would mix with the new ones.
    reg->deleteTree(root, name);
    for (const OldKey& k : keys) {
      HKEY key = 0;
      // For profile "old", the path "" gives the key "old" and "Wireless\\Configuration1" gives
      // "old\\Wireless\\Configuration1".
      const std::string path = k.path.empty() ? name : name + "\\" + k.path;
      ASSERT_EQ(reg->createKey(root, path, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
      for (const auto& [n, v] : k.values) {
        // The bytes go in exactly as the case holds them, with their own length, so a text can be
        // stored with or without its NUL and a number with a wrong size.
        ASSERT_EQ(reg->setValue(key, n, v.type, reinterpret_cast<const uint8_t*>(v.bytes.data()),
                                static_cast<uint32_t>(v.bytes.size())),
                  ERROR_SUCCESS);
      }
      reg->closeKey(key);
    }
    reg->closeKey(root);
  }

  /// A converted profile as readable text: its value names in order with their values
  /// (numbers as numbers, addresses dotted, texts as text, KeyData unprotected), and its
  /// subkeys; "<none>" when there is no such key.
  std::string converted(const std::string& name) {
    HKEY key = 0;
    if (reg->openKey(HKEY_USERS, std::string(kRootKeyPath) + "\\" + name, KEY_READ, &key) != ERROR_SUCCESS) {
      return "<none>";
    }
    std::ostringstream out;
    // The names come out in the registry's own order, and the expected lines depend on it: it
    // ignores case, so DSConfig stands after Dns2 and IBSS before Ip.
    for (uint32_t i = 0;; ++i) {
      char n[64];
      uint8_t data[512];
      // The sizes go in as buffer capacities and come back as lengths. They must be set anew for
      // every value, or a short value would leave too small a capacity for the next one.
      uint32_t nameSize = sizeof n, type = 0, size = sizeof data;
      if (reg->enumValue(key, i, n, &nameSize, &type, data, &size) != ERROR_SUCCESS) break;
      const std::string valueName(n, nameSize);
      out << (i ? " " : "") << valueName << "=";
      const std::string bytes(reinterpret_cast<const char*>(data), size);
      // This test comes before the one on the type because the stored bytes are the protected
      // form. A value that cannot be unprotected shows as "<sealed?>", so a key stored in any
      // other form fails the comparison visibly.
      if (valueName == "KeyData") {
        std::vector<uint8_t> plain;
        out << (protection->unprotect(data, size, plain) ? std::string(plain.begin(), plain.end()) : "<sealed?>");
      } else if (type == REG_DWORD && size == 4) {
        uint32_t v = 0;
        std::memcpy(&v, data, 4);
        // Addresses are stored as plain DWORDs, so only the value name tells them from other
        // numbers.
        const bool address = valueName == "Ip" || valueName == "Subnet" || valueName == "Gateway" ||
                             valueName == "Dns1" || valueName == "Dns2";
        // The signed cast shows an order of 0xFFFFFFFF as -1.
        out << (address ? ipv4DwordText(v) : std::to_string(static_cast<int32_t>(v)));
      } else {
        std::string shown;
        // A NUL is spelled out as \0, so the expected lines also prove that a text was stored with
        // its terminator: 'home\0' for an SSID that the old profile held with or without one.
        for (char ch : bytes) shown += ch == '\0' ? std::string("\\0") : std::string(1, ch);
        out << "'" << shown << "'";
      }
    }
    // Subkeys are appended after the values. The expected lines name none, so a Wireless subkey
    // left behind by the conversion would make them differ.
    for (uint32_t i = 0;; ++i) {
      char n[64];
      uint32_t nameSize = sizeof n;
      if (reg->enumKey(key, i, n, &nameSize) != ERROR_SUCCESS) break;
      out << " \\" << std::string(n, nameSize);
    }
    reg->closeKey(key);
    return out.str();
  }

  ConversionReport convert() { return conversion->convertAll(view); }

  /// The dump lines of one key below the root key.
  std::string dumpOf(const std::string& name) {
    std::string out;
    std::istringstream lines(dump());
    for (std::string line; std::getline(lines, line);) {
      // The ':' or '\\' after the name ends it, so dumpOf("a") does not pick up the lines of
      // "a-wired". The last comparison takes a key line that has nothing after the name.
      if (line.rfind("\\" + name + ":", 0) == 0 || line.rfind("\\" + name + "\\", 0) == 0 || line == "\\" + name) {
        out += line + "\n";
      }
    }
    return out;
  }

  RecordingView view;
  std::unique_ptr<ProfileConversion> conversion;
};

// ---- Each form of the old layout

struct FormCase {
  const char* what;
  std::vector<OldKey> keys;
  const char* expect;  // converted(name); the first converted profile gets order 1
};

// Runs each form alone in an empty root key, so that the complete set of values, defaults
// included, can be compared as one line.
TEST_F(ConversionTest, EachOldFormConvertsToTheCurrentLayout) {
  // Key numbers shift by one: dwKeyNum 0 reads Configuration1 and is stored as Key=1, so dwKeyNum
  // 1 with only Configuration1 present gives Key=2 without KeyData and Privacy=0. An index that is
  // missing or 4 gives Key=0. In these cases Encryption keeps the old Privacy value. Infra 0 or
  // missing becomes IBSS=0, and 7 becomes IBSS=1. With DHCPIP=1 the address, mask and gateway stay
  // 0 even if the old profile has them, while DHCPDNS=0 still brings in the DNS servers.
  const FormCase cases[] = {
      {"a fixed address without the DNS flag: both flags on, no addresses",
       {{"", {{"nAutoIP", dw(0)}, {"IPAddress", sz("10.1.2.3")}, {"SubNetMask", sz("255.255.255.0")},
              {"dwWirelessUse", dw(0)}}}},
       "802.11NIC=0 DHCPDNS=1 DHCPIP=1 Dns1=0.0.0.0 Dns2=0.0.0.0 Gateway=0.0.0.0 Ip=0.0.0.0 Order=1 "
       "ProfileVer='3.0\\0' Subnet=0.0.0.0"},
      {"fixed address and DNS servers, texts with and without their NUL",
       {{"", {{"nAutoIP", dw(0)}, {"nAutoDNS", dw(0)}, {"IPAddress", sz("10.1.2.3")},
              {"SubNetMask", sz("255.255.0.0", false)}, {"GateWay", sz("10.1.0.1")},
              {"PrimaryDNS", sz("10.1.0.2")}, {"SecondaryDNS", sz("10.1.0.3", false)}}}},
       "802.11NIC=0 DHCPDNS=0 DHCPIP=0 Dns1=10.1.0.2 Dns2=10.1.0.3 Gateway=10.1.0.1 Ip=10.1.2.3 Order=1 "
       "ProfileVer='3.0\\0' Subnet=255.255.0.0"},
      {"address by DHCP, DNS fixed: only the DNS servers are taken",
       {{"", {{"nAutoIP", dw(1)}, {"nAutoDNS", dw(0)}, {"IPAddress", sz("10.1.2.3")},
              {"PrimaryDNS", sz("10.1.0.2")}}}},
       "802.11NIC=0 DHCPDNS=0 DHCPIP=1 Dns1=10.1.0.2 Dns2=0.0.0.0 Gateway=0.0.0.0 Ip=0.0.0.0 Order=1 "
       "ProfileVer='3.0\\0' Subnet=0.0.0.0"},
      {"fields that do not parse stay 0, a field above 255 is 255, an address too long does not read",
       {{"", {{"nAutoIP", dw(0)}, {"nAutoDNS", dw(1)}, {"IPAddress", sz("10.x.7.300")},
              {"SubNetMask", sz(std::string(261, '9'))}, {"GateWay", sz("")}}}},
       "802.11NIC=0 DHCPDNS=1 DHCPIP=0 Dns1=0.0.0.0 Dns2=0.0.0.0 Gateway=0.0.0.0 Ip=10.0.7.255 Order=1 "
       "ProfileVer='3.0\\0' Subnet=0.0.0.0"},
      {"numbers of the wrong size do not read and take their defaults",
       {{"", {{"nAutoIP", bin(std::string(8, '\0'))}, {"nAutoDNS", dw(0)}, {"PrimaryDNS", sz("1.2.3.4")},
              {"dwWirelessUse", bin(std::string("\1\0\0\0\0", 5))}}}},
       "802.11NIC=0 DHCPDNS=0 DHCPIP=1 Dns1=1.2.3.4 Dns2=0.0.0.0 Gateway=0.0.0.0 Ip=0.0.0.0 Order=1 "
       "ProfileVer='3.0\\0' Subnet=0.0.0.0"},
      {"WEP with key index 0 and a 5-character key in its first configuration",
       {{"", {{"dwWirelessUse", dw(1)}}},
        {"Wireless", {{"Infra", dw(0)}, {"Privacy", dw(1)}, {"SSID", sz("home")}, {"dwKeyNum", dw(0)}}},
        {"Wireless\\Configuration1", {{"Key", sz("abcde")}}}},
       "802.11NIC=1 80211mode=1 Auth=0 ConstructAdhoc=0 DHCPDNS=1 DHCPIP=1 Dns1=0.0.0.0 Dns2=0.0.0.0 "
       "DSConfig=2462000 Encryption=1 Gateway=0.0.0.0 IBSS=0 Ip=0.0.0.0 Key=1 KeyData=abcde Order=1 Privacy=1 "
       "ProfileVer='3.0\\0' SSID='home\\0' Subnet=0.0.0.0"},
      {"ad hoc without a key; the other configurations are not read",
       {{"", {{"dwWirelessUse", dw(1)}, {"nAutoIP", dw(1)}, {"nAutoDNS", dw(1)}}},
        {"Wireless", {{"Infra", dw(7)}, {"Privacy", dw(0)}, {"SSID", sz("party", false)}, {"dwKeyNum", dw(2)}}},
        {"Wireless\\Configuration3", {{"Key", sz("zzzzz")}}}},
       "802.11NIC=1 80211mode=1 Auth=0 ConstructAdhoc=0 DHCPDNS=1 DHCPIP=1 Dns1=0.0.0.0 Dns2=0.0.0.0 "
       "DSConfig=2462000 Encryption=0 Gateway=0.0.0.0 IBSS=1 Ip=0.0.0.0 Key=0 KeyData= Order=1 Privacy=0 "
       "ProfileVer='3.0\\0' SSID='party\\0' Subnet=0.0.0.0"},
      {"a key without its index turns the key off, encryption stays",
       {{"", {{"dwWirelessUse", dw(1)}}},
        {"Wireless", {{"Privacy", dw(1)}, {"SSID", sz("home")}}},
        {"Wireless\\Configuration1", {{"Key", sz("abcde")}}}},
       "802.11NIC=1 80211mode=1 Auth=0 ConstructAdhoc=0 DHCPDNS=1 DHCPIP=1 Dns1=0.0.0.0 Dns2=0.0.0.0 "
       "DSConfig=2462000 Encryption=1 Gateway=0.0.0.0 IBSS=0 Ip=0.0.0.0 Key=0 KeyData= Order=1 Privacy=0 "
       "ProfileVer='3.0\\0' SSID='home\\0' Subnet=0.0.0.0"},
      {"a missing configuration subkey turns the key off",
       {{"", {{"dwWirelessUse", dw(1)}}},
        {"Wireless", {{"Privacy", dw(1)}, {"SSID", sz("home")}, {"dwKeyNum", dw(1)}}},
        {"Wireless\\Configuration1", {{"Key", sz("abcde")}}}},
       "802.11NIC=1 80211mode=1 Auth=0 ConstructAdhoc=0 DHCPDNS=1 DHCPIP=1 Dns1=0.0.0.0 Dns2=0.0.0.0 "
       "DSConfig=2462000 Encryption=1 Gateway=0.0.0.0 IBSS=0 Ip=0.0.0.0 Key=2 KeyData= Order=1 Privacy=0 "
       "ProfileVer='3.0\\0' SSID='home\\0' Subnet=0.0.0.0"},
      {"a key index beyond the four WEP keys is one that cannot be read",
       {{"", {{"dwWirelessUse", dw(1)}}},
        {"Wireless", {{"Privacy", dw(1)}, {"SSID", sz("home")}, {"dwKeyNum", dw(4)}}},
        {"Wireless\\Configuration5", {{"Key", sz("abcde")}}}},
       "802.11NIC=1 80211mode=1 Auth=0 ConstructAdhoc=0 DHCPDNS=1 DHCPIP=1 Dns1=0.0.0.0 Dns2=0.0.0.0 "
       "DSConfig=2462000 Encryption=1 Gateway=0.0.0.0 IBSS=0 Ip=0.0.0.0 Key=0 KeyData= Order=1 Privacy=0 "
       "ProfileVer='3.0\\0' SSID='home\\0' Subnet=0.0.0.0"},
      {"a key text longer than 32 bytes does not read: the key is off",
       {{"", {{"dwWirelessUse", dw(1)}}},
        {"Wireless", {{"Privacy", dw(1)}, {"SSID", sz(std::string(32, 's'))}, {"dwKeyNum", dw(0)}}},
        {"Wireless\\Configuration1", {{"Key", sz(std::string(33, 'k'))}}}},
       "802.11NIC=1 80211mode=1 Auth=0 ConstructAdhoc=0 DHCPDNS=1 DHCPIP=1 Dns1=0.0.0.0 Dns2=0.0.0.0 "
       "DSConfig=2462000 Encryption=1 Gateway=0.0.0.0 IBSS=0 Ip=0.0.0.0 Key=1 KeyData= Order=1 Privacy=0 "
       "ProfileVer='3.0\\0' SSID='ssssssssssssssssssssssssssssssss\\0' Subnet=0.0.0.0"},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.what);
    putOld("old", c.keys);
    const ConversionReport report = convert();
    EXPECT_EQ(report.converted, std::vector<std::string>{"old"});
    // The whole line is compared, so an extra value fails as surely as a missing or wrong one.
    EXPECT_EQ(converted("old"), c.expect);
    // The range is the number of old profiles found, and the bar takes one step for the one
    // converted.
    EXPECT_EQ(view.range, 1);
    EXPECT_EQ(view.steps, 1);
    // Steps add up over runs, so the next form needs a fresh view to see 1 again.
    view = RecordingView{};
    // Removing the root key also removes the converted profile. If it stayed, it would count as a
    // current profile with order 1 and the next form would get order 2.
    reg->deleteTree(HKEY_USERS, kRootKeyPath);
  }
}

// ---- A whole run

TEST_F(ConversionTest, ConvertedProfilesFollowTheLargestCurrentOrderInEnumerationOrder) {
  // The current profiles are of both kinds on purpose: the largest order that counts, 7, belongs
  // to a wireless profile, and the old ones become wired. The conversion therefore numbers over
  // both kinds together, unlike nextOrder, which looks at one kind.
  Values two = wiredProfile(), seven = wirelessProfile(), after = wiredProfile(), unordered = wiredProfile();
  two["Order"] = dw(2);
  seven["Order"] = dw(7);
  after["Order"] = dw(kOrderAfterAll);  // does not count
  unordered["Order"] = dw(kUnordered);  // nor does this
  put("c-two", two);
  put("c-seven", seven);
  put("c-after", after);
  put("c-unordered", unordered);
  // The names put current profiles between the two old ones in enumeration order, so the run has
  // to pass over keys that it must not convert.
  putOld("b-old", {{"", {{"nAutoIP", dw(1)}}}});
  putOld("d-old", {{"", {{"nAutoIP", dw(1)}}}});
  const ConversionReport report = convert();
  EXPECT_EQ(report.oldCount, 2u);
  EXPECT_EQ(report.converted, (std::vector<std::string>{"b-old", "d-old"}));
  // The largest counted order is 7, so the old profiles get 7 + 1 = 8 and then 9.
  EXPECT_EQ(store->readOrder("b-old"), 8);
  EXPECT_EQ(store->readOrder("d-old"), 9);
  // Converted profiles take no part in automatic switching until the user ticks them.
  EXPECT_FALSE(raw("b-old", "Switch").has_value());
  EXPECT_FALSE(raw("b-old", "Printer").has_value());
  // The current profiles are left as they were.
  EXPECT_EQ(store->readOrder("c-seven"), 7);
  // Switch was 1 before the run and still is: the conversion leaves out that value for its own
  // profiles but does not remove it from current ones.
  EXPECT_EQ(raw("c-seven", "Switch")->bytes, dw(1).bytes);
}

// Three damaged profiles stand in a row because deleting keys while enumerating them by index
// would move the next key into the freed place and skip it. The names fix the enumeration order.
TEST_F(ConversionTest, DamagedWirelessProfilesNextToEachOtherAreBothDeletedInOneRun) {
  // The least a wireless profile needs to be converted: the flag and an SSID. Everything else
  // takes a default.
  const std::vector<OldKey> good = {{"", {{"dwWirelessUse", dw(1)}}}, {"Wireless", {{"SSID", sz("home")}}}};
  putOld("a-good", good);
  putOld("b-no-wireless-key", {{"", {{"dwWirelessUse", dw(1)}}}});
  putOld("c-no-ssid", {{"", {{"dwWirelessUse", dw(1)}}}, {"Wireless", {{"Infra", dw(1)}}}});
  // 33 bytes is one more than an SSID may have. The form with exactly 32 bytes above converts, so
  // the limit lies between them.
  putOld("d-ssid-too-long", {{"", {{"dwWirelessUse", dw(1)}}}, {"Wireless", {{"SSID", sz(std::string(33, 'x'))}}}});
  putOld("e-good", good);
  const ConversionReport report = convert();
  EXPECT_EQ(report.oldCount, 5u);
  EXPECT_EQ(report.converted, (std::vector<std::string>{"a-good", "e-good"}));
  // A profile whose SSID is too long to read is treated like one that has none: it is deleted, not
  // kept for a later run.
  EXPECT_EQ(report.deleted, (std::vector<std::string>{"b-no-wireless-key", "c-no-ssid", "d-ssid-too-long"}));
  EXPECT_TRUE(report.kept.empty());
  for (const char* gone : {"b-no-wireless-key", "c-no-ssid", "d-ssid-too-long"}) EXPECT_EQ(converted(gone), "<none>");
  // The deleted profiles use up no order, so the two good ones get 1 and 2 although three keys lie
  // between them.
  EXPECT_EQ(store->readOrder("a-good"), 1);
  EXPECT_EQ(store->readOrder("e-good"), 2);
  // Deleted profiles do not move the bar: it stops short of its end.
  EXPECT_EQ(view.range, 5);
  EXPECT_EQ(view.steps, 2);
  const std::vector<std::string> lines = trace.channel("profiles");
  // The trace must name the deleted profile and the reason, since the profile itself is gone
  // afterwards.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "profiles: conversion: deleted \"c-no-ssid\" (no SSID)"), lines.end());
}

// Three things the search for old profiles has to pass over: a profile in the current layout, a
// key whose name has 31 bytes, one more than a profile name may have, and a value directly in the
// root key.
TEST_F(ConversionTest, KeysThatAreNotOldProfilesAreLeftAlone) {
  put("current", wirelessProfile());
  putOld("long-name-of-thirty-one-bytes-x", {{"", {{"nAutoIP", dw(1)}}}});
  putRootValue("ActiveProfile80211", sz("current"));
  // The dump covers the whole registry, so any write, even to a marker, would show in the
  // comparison after the run.
  const std::string before = dump();
  const ConversionReport report = convert();
  EXPECT_TRUE(report.rootOpened);
  EXPECT_EQ(report.oldCount, 0u);
  EXPECT_TRUE(report.converted.empty());
  EXPECT_EQ(dump(), before);
}

TEST_F(ConversionTest, WithoutTheRootKeyNothingRuns) {
  const ConversionReport report = convert();
  EXPECT_FALSE(report.rootOpened);
  // Still the initial -1: without a root key the view is not even told a range.
  EXPECT_EQ(view.range, -1);
  EXPECT_EQ(view.steps, 0);
}

// The loop needs no knowledge of how many registry steps a conversion takes. Round 1 refuses the
// first step, round 2 the second, and so on, until the refused step lies beyond the last one the
// run makes and everything succeeds.
TEST_F(ConversionTest, ARewriteFailingAtAnyStepKeepsTheOldProfileWhole) {
  // A store that refuses its nth durable step, for every n until a run gets through.
  for (uint32_t nth = 1;; ++nth) {
    SCOPED_TRACE("failing step " + std::to_string(nth));
    // Everything is built again each round, because the round before may have converted or deleted
    // some of the profiles.
    reg->deleteTree(HKEY_USERS, kRootKeyPath);
    // This profile holds the largest current order, which is why the orders below are counted from
    // 3.
    put("current", wiredProfile());
    putOld("a-wired", {{"", {{"nAutoIP", dw(0)}, {"nAutoDNS", dw(0)}, {"IPAddress", sz("10.0.0.9")}}}});
    putOld("b-wireless", {{"", {{"dwWirelessUse", dw(1)}}},
                          {"Wireless", {{"Privacy", dw(1)}, {"SSID", sz("home")}, {"dwKeyNum", dw(0)}}},
                          {"Wireless\\Configuration1", {{"Key", sz("abcde")}}}});
    putOld("c-damaged", {{"", {{"dwWirelessUse", dw(1)}}}});
    // The dumps have to be taken before the fault is armed; they are what an unconverted profile
    // is compared with.
    const std::string oldA = dumpOf("a-wired"), oldB = dumpOf("b-wireless"), oldC = dumpOf("c-damaged");
    view = RecordingView{};
    // Arms the fault only after the profiles are written, so that the count starts with the
    // conversion's own steps.
    reg->injectFault(nth);
    const ConversionReport report = convert();
    // 0 disarms it. In the last round the fault has not fired, and it would otherwise hit a later
    // step.
    reg->injectFault(0);
    ASSERT_TRUE(reg->checkIntegrity());
    // Each old profile is either converted whole or exactly as it was.
    for (const auto& [name, before] : {std::pair<std::string, std::string>{"a-wired", oldA}, {"b-wireless", oldB}}) {
      const bool done = std::find(report.converted.begin(), report.converted.end(), name) != report.converted.end();
      const bool kept = std::find(report.kept.begin(), report.kept.end(), name) != report.kept.end();
      // A profile must be in exactly one of the two lists: missing from both means it was lost
      // from the report, and in both means the report contradicts itself.
      EXPECT_NE(done, kept) << name;
      if (done) {
        // The version marks the current layout. Together with Dns2 it shows that a profile
        // reported as converted is neither in the old layout nor half written.
        EXPECT_EQ(raw(name, "ProfileVer")->bytes, sz("3.0").bytes) << name;
        EXPECT_TRUE(raw(name, "Dns2").has_value()) << name;  // the last value written
      } else {
        // Subkeys are part of the dump, so this also covers the Wireless keys of b-wireless.
        EXPECT_EQ(dumpOf(name), before) << name;
      }
    }
    const bool deleted = report.deleted == std::vector<std::string>{"c-damaged"};
    // A refused deletion must leave the damaged profile untouched, not half removed.
    EXPECT_TRUE(deleted || dumpOf("c-damaged") == oldC);
    // Converted profiles still get orders one after the other.
    int32_t expectOrder = 3;
    // If a-wired was kept, b-wireless gets 3, not 4: a failed conversion leaves no gap in the
    // orders.
    for (const std::string& name : report.converted) EXPECT_EQ(store->readOrder(name), expectOrder++) << name;
    // A kept or deleted profile takes no step, so the steps equal the conversions in every round.
    EXPECT_EQ(view.steps, static_cast<int>(report.converted.size()));
    // Only a run that converted both profiles and deleted the damaged one met no refused step, and
    // that ends the loop.
    if (report.converted.size() == 2 && deleted) {
      // Getting through at once would mean that the injected fault had no effect and the rounds
      // proved nothing.
      EXPECT_GT(nth, 1u) << "the first step must have been refused";
      break;
    }
    // Stops an endless loop if some step keeps failing whatever nth is.
    ASSERT_LT(nth, 100u) << "the conversion never got through";
  }
}

TEST_F(ConversionTest, APausePerConvertedProfileAndOneBeforeClosing) {
  putOld("a", {{"", {{"nAutoIP", dw(1)}}}});
  putOld("b", {{"", {{"dwWirelessUse", dw(1)}}}});  // deleted: no pause
  putOld("c", {{"", {{"nAutoIP", dw(1)}}}});
  const uint64_t start = clock.monotonicMs();
  convert();
  // The exact comparison works because the conversion waits on the fixture's clock and not on real
  // time. The two converted profiles give two step pauses, and the close pause comes once for the
  // run.
  EXPECT_EQ(clock.monotonicMs() - start, 2 * ProfileConversion::kStepPauseMs + ProfileConversion::kClosePauseMs);
}

// ---- Dotted addresses as the address field takes them

TEST(DottedAddressTest, FieldsAsTheAddressFieldTakesThem) {
  // Each text is parsed and written out again, so the right column shows the number as the user
  // would read it. In "1.2.3.4567" the last field stops at 456, which is above 255 and becomes
  // 255. In " 1 . 2a.b3.x" the fields keep only their digits, 1, 2 and 3, and the last has none
  // and is 0.
  const std::pair<const char*, const char*> cases[] = {
      {"192.168.0.1", "192.168.0.1"},
      {"10.0.0", "10.0.0.0"},          // missing fields are blank
      {"1.2.3.4.5", "1.2.3.4"},        // pieces after the fourth are not read
      {"1.2.3.4567", "1.2.3.255"},     // three digits at most, then the range
      {"300.256.255.0", "255.255.255.0"},
      {" 1 . 2a.b3.x", "1.2.3.0"},     // other characters are dropped
      {"", "0.0.0.0"},
      {"...", "0.0.0.0"},
      {"010.001.1.1", "10.1.1.1"},
  };
  for (const auto& [text, expect] : cases) EXPECT_EQ(ipv4DwordText(parseDottedAddress(text)), expect) << text;
}

}  // namespace
}  // namespace qrv::profiles::test
