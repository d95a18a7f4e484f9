// The vendor table as built into the program: the lookups the Inspector relies on, the
// records it must hold, and the order the search needs.

#include "ui/vendor_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using qrv::ui::VendorPrefix;
using qrv::ui::VendorTable;

namespace {

// "AA:00:03:01" → bytes, zero-filled to six.
VendorTable::Address address(const char* text) {
  VendorTable::Address bytes{};
  unsigned value = 0;
  size_t n = 0;
  for (const char* p = text; n < bytes.size() && std::sscanf(p, "%2x", &value) == 1; p += 3) {
    bytes[n++] = static_cast<uint8_t>(value);
    if (p[2] != ':') break;
  }
  return bytes;
}

std::string text(const VendorPrefix& record) {
  std::string out;
  char part[4];
  for (int i = 0; i < record.count; ++i) {
    std::snprintf(part, sizeof part, i ? ":%02X" : "%02X", record.bytes[i]);
    out += part;
  }
  return out;
}

constexpr int kMostSteps = 14;

TEST(VendorTableTest, LookupsGiveTheRecordTheHalvingMeets) {
  struct Case {
    const char* key;
    const char* name;
    int count;  // of the record met; 0 when none is
  };
  const Case cases[] = {
      {"00:00:0C:12:34:56", "Cisco", 3},
      {"00:00:00:00:00:00", "Xerox", 3},
      {"00:00:09:FF:FF:FF", "Xerox", 3},
      {"00:00:0A:00:00:01", "Omron Tateisi Elec", 3},
      {"00:00:0B:80:00:00", "Matrix", 3},
      {"00:A0:C9:11:22:33", "Intel-HF1-06", 3},
      {"01:00:5E:7F:FF:FA", "McastDoD RFC 1112", 3},
      // Under the six-byte FDDI records, the three-byte record is met by a key below them...
      {"01:80:C2:00:00:00", "McastOSI/80", 3},
      // ...and the six-byte one by its own address.
      {"01:80:C2:00:01:10", "Mcast ANSI FDDI", 6},
      {"09:00:4C:00:00:00", "McstBICC", 3},
      {"CF:00:00:00:00:00", "Loopback", 6},
      {"08:00:2B:23:00:01", "DEC", 4},
      // The three-byte AA:00:03 is met before the four-byte AA:00:03:01 "DEC PROM AA".
      {"AA:00:03:01:12:34", "DEC", 3},
      // The halving ends between 08:00:2B:2F and 08:00:2B:E0 without meeting 08:00:2B.
      {"08:00:2B:99:99:99", "", 0},
      {"FF:FF:00:12:34:56", "McastLANtastic", 3},
      {"FF:FF:01:00:00:00", "McastLANtastic", 3},
      {"FF:FF:FF:FF:FF:FF", "", 0},
      {"02:00:00:00:00:00", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const VendorTable::Address key = address(c.key);
    EXPECT_EQ(VendorTable::lookup(key), c.name);
    const VendorTable::Search found = VendorTable::search(key);
    EXPECT_LE(found.steps, kMostSteps);
    if (c.count == 0) {
      EXPECT_EQ(found.record, -1);
      EXPECT_STREQ(VendorTable::lookup(key).data(), "");
    } else {
      ASSERT_GE(found.record, 0);
      EXPECT_EQ(VendorTable::prefixes()[found.record].count, c.count);
    }
  }
}

TEST(VendorTableTest, RecordsAreSortedCountedAndNamedWithinBounds) {
  const auto prefixes = VendorTable::prefixes();
  const auto names = VendorTable::names();
  int byCount[7] = {};
  int equalBytePairs = 0;
  for (size_t i = 0; i < VendorTable::kRecordCount; ++i) {
    const VendorPrefix& r = prefixes[i];
    SCOPED_TRACE(std::to_string(i) + " " + text(r));
    ASSERT_TRUE(r.count == 3 || r.count == 4 || r.count == 6);
    ++byCount[r.count];
    for (int b = r.count; b < 6; ++b) EXPECT_EQ(r.bytes[b], 0) << "byte " << b;
    const size_t length = std::strlen(names[i]);
    EXPECT_GT(length, 0u);
    EXPECT_LE(length, VendorTable::kMaxNameBytes);
    for (size_t c = 0; c < length; ++c) {
      const unsigned char ch = static_cast<unsigned char>(names[i][c]);
      EXPECT_TRUE(ch >= 0x20 && ch <= 0x7E) << "byte " << int(ch) << " in " << names[i];
    }
    if (i == 0) continue;
    const VendorPrefix& before = prefixes[i - 1];
    const int order = std::memcmp(before.bytes, r.bytes, 6);
    EXPECT_LE(order, 0) << "after " << text(before);
    if (order == 0) {
      ++equalBytePairs;
      EXPECT_LT(before.count, r.count) << "the shorter comes first";
    }
  }
  EXPECT_EQ(byCount[3], 6530);
  EXPECT_EQ(byCount[4], 25);
  EXPECT_EQ(byCount[6], 11);
  // AA:00:03 and AA:00:03:00, AA:00:04 and AA:00:04:00 carry the same six bytes.
  EXPECT_EQ(equalBytePairs, 2);
}

TEST(VendorTableTest, HoldsTheLongerRecordsAndTheNamedThreeByteOnes) {
  std::vector<std::pair<std::string, std::string>> want = {
      {"01:00:0C:CC:CC:CC", "Mcast Cisco Discovery"}, {"01:80:C2:00:01:00", "Mcast ANSI FDDI"},
      {"01:80:C2:00:01:10", "Mcast ANSI FDDI"},       {"01:80:C2:00:01:20", "Mcast ANSI FDDI"},
      {"03:00:00:00:00:10", "OS/2CM"},                {"03:00:00:00:00:40", "OS/2CM"},
      {"08:00:2B:20", "DEC"},
  };
  for (int b = 0x23; b <= 0x2F; ++b) {
    char prefix[12];
    std::snprintf(prefix, sizeof prefix, "08:00:2B:%02X", b);
    want.emplace_back(prefix, "DEC");
  }
  const std::pair<std::string, std::string> rest[] = {
      {"08:00:2B:E0", "DEC VAXFT"},         {"08:00:2B:F0", "DEC VAXFT"},
      {"09:00:09:00:00:01", "McastHPProbe"}, {"09:00:09:00:00:05", "McastHPDTC"},
      {"09:00:2B:04", "Mcast DEC LAST"},    {"10:DD:00:FF:FF:FF", "Mcast UB-Boot"},
      {"10:DD:01:00:00:00", "Mcast UB-Span"}, {"AA:00:03:00", "DEC UNA"},
      {"AA:00:03:01", "DEC PROM AA"},       {"AA:00:03:02", "DEC Misc"},
      {"AA:00:03:03", "DEC NI20"},          {"AA:00:04:00", "DEC PhIV"},
      {"AB:00:03:00", "DEC Old LAT"},       {"AB:00:04:00", "DEC Multicast"},
      {"AB:00:04:01", "DECnet LAVC"},       {"CF:00:00:00:00:00", "Loopback"},
  };
  want.insert(want.end(), std::begin(rest), std::end(rest));

  std::vector<std::pair<std::string, std::string>> longer;
  std::set<std::pair<std::string, std::string>> threes;
  for (size_t i = 0; i < VendorTable::kRecordCount; ++i) {
    const VendorPrefix& r = VendorTable::prefixes()[i];
    if (r.count == 3)
      threes.emplace(text(r), VendorTable::names()[i]);
    else
      longer.emplace_back(text(r), VendorTable::names()[i]);
  }
  EXPECT_EQ(longer, want);

  const std::pair<std::string, std::string> named[] = {
      {"00:00:00", "Xerox"},   {"00:00:05", "Xerox"},
      {"00:00:09", "Xerox"},   {"00:00:0A", "Omron Tateisi Elec"},
      {"00:00:0B", "Matrix"},  {"00:00:0C", "Cisco"},
      {"00:A0:C9", "Intel-HF1-06"}, {"01:00:5E", "McastDoD RFC 1112"},
      {"01:80:C2", "McastOSI/80"},  {"08:00:2B", "DEC"},
      {"09:00:4C", "McstBICC"}, {"AA:00:03", "DEC"},
      {"FF:FF:00", "McastLANtastic"}, {"FF:FF:01", "McastLANtastic"},
  };
  for (const auto& n : named) EXPECT_EQ(threes.count(n), 1u) << n.first << " " << n.second;
}

// A three-byte record with nothing longer under it is found for every key it covers: the
// lowest and the highest, each within the step bound.
TEST(VendorTableTest, EveryPlainThreeByteRecordIsFoundAcrossItsRange) {
  const auto prefixes = VendorTable::prefixes();
  std::set<std::string> covered;  // three-byte prefixes with a longer record under them
  for (const VendorPrefix& r : prefixes)
    if (r.count > 3) covered.insert(text(VendorPrefix{{r.bytes[0], r.bytes[1], r.bytes[2]}, 3}));
  int checked = 0;
  for (size_t i = 0; i < VendorTable::kRecordCount; ++i) {
    const VendorPrefix& r = prefixes[i];
    if (r.count != 3 || covered.count(text(r))) continue;
    for (const uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}}) {
      const VendorTable::Address key{r.bytes[0], r.bytes[1], r.bytes[2], fill, fill, fill};
      const VendorTable::Search found = VendorTable::search(key);
      ASSERT_EQ(found.record, static_cast<int>(i)) << text(r) << " filled with " << int(fill);
      ASSERT_LE(found.steps, kMostSteps) << text(r);
    }
    ++checked;
  }
  // All but the four with longer records under them: 01:80:C2, 08:00:2B, AA:00:03, AA:00:04.
  EXPECT_EQ(checked, 6530 - 4);
}

}  // namespace
