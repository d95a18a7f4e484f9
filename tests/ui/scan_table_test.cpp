// The inspector's rows on bytes: which replies are taken, how entries find their rows,
// the cells of a row, and each column's sort in both directions.

#include "ui/scan_table.h"
#include "ui/vendor_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace qrv::ui {
namespace {

/// The fields of one scan-list item a test sets.
struct Item {
  std::string ssid;
  std::array<uint8_t, 6> mac{};
  uint32_t privacy = 0;
  int32_t rssi = -60;
  uint32_t type = 3;
  uint32_t beacon = 100;
  uint32_t frequency = 2437000;
  uint32_t mode = 1;
  uint32_t length = 120;       ///< the item's own length
  uint32_t ssidLength = ~0u;   ///< ~0: the name's length
};

void putU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

std::vector<uint8_t> itemBytes(const Item& it) {
  std::vector<uint8_t> b(it.length, 0);
  auto put = [&](size_t at, uint32_t v) {
    if (at + 4 <= b.size()) putU32(b, at, v);
  };
  put(0, it.length);
  std::copy(it.mac.begin(), it.mac.end(), b.begin() + 4);
  put(12, it.ssidLength == ~0u ? static_cast<uint32_t>(it.ssid.size()) : it.ssidLength);
  std::copy(it.ssid.begin(), it.ssid.end(), b.begin() + 16);
  put(48, it.privacy);
  put(52, static_cast<uint32_t>(it.rssi));
  put(56, it.type);
  put(60, 32);
  put(64, it.beacon);
  put(72, it.frequency);
  put(92, it.mode);
  return b;
}

/// A reply announcing `count` items (the real number when -1).
std::vector<uint8_t> reply(const std::vector<Item>& items, int count = -1) {
  std::vector<uint8_t> out(4, 0);
  putU32(out, 0, count < 0 ? static_cast<uint32_t>(items.size()) : static_cast<uint32_t>(count));
  for (const Item& it : items) {
    const std::vector<uint8_t> b = itemBytes(it);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

std::array<uint8_t, 6> mac(uint8_t a, uint8_t b, uint8_t c, uint8_t last) { return {a, b, c, 0x10, 0x20, last}; }

std::string vendor(const std::array<uint8_t, 6>& m) { return std::string(VendorTable::lookup(m)); }

/// The cells of a row as the list shows them: "[picture]text" joined by " | ".
std::string rowText(const ScanTable& t, size_t i) {
  const std::vector<ScanCell> cells = t.cells(t.row(i));
  std::string s;
  for (size_t c = 0; c < cells.size(); ++c) {
    if (c > 0) s += " | ";
    if (cells[c].image >= 0) s += "[" + std::to_string(cells[c].image) + "]";
    s += cells[c].text;
  }
  return s;
}

std::vector<std::string> names(const ScanTable& t) {
  std::vector<std::string> out;
  for (size_t i = 0; i < t.size(); ++i) out.emplace_back(t.row(i).ssid());
  return out;
}

TEST(ScanTable, TakesOnlyTrustedRepliesAndWalksWithinThem) {
  const Item a{.ssid = "alpha", .mac = mac(0, 0, 0x0C, 1)};
  const Item b{.ssid = "beta", .mac = mac(0, 0, 0x0C, 2)};
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool taken;
    std::vector<std::string> rows;
  };
  std::vector<uint8_t> threeIn250 = reply({a, b});
  putU32(threeIn250, 0, 3);
  threeIn250.resize(250);
  std::vector<uint8_t> runsPast = reply({a, b});
  runsPast.resize(4 + 120 + 100);  // the second item says 120 but 100 are left
  std::vector<uint8_t> shortSecond = reply({a, Item{.ssid = "short", .mac = mac(0, 0, 0x0C, 3), .length = 95}}, 2);
  shortSecond.resize(4 + 120 + 100);  // room enough to be trusted
  const Case cases[] = {
      {"a whole list", reply({a, b}), true, {"alpha", "beta"}},
      {"no items", reply({}), false, {}},
      {"too short for its count", threeIn250, false, {}},
      {"shorter than a count word", {1, 0}, false, {}},
      {"an item running past the reply ends the walk", runsPast, true, {"alpha"}},
      {"an item shorter than its fields ends the walk", shortSecond, true, {"alpha"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScanTable t(vendor);
    EXPECT_EQ(t.update(c.bytes), c.taken);
    EXPECT_EQ(names(t), c.rows);
  }
}

TEST(ScanTable, EntriesFindTheirRowsByNameAndAddress) {
  ScanTable t(vendor);
  // Two access points of one name are two rows; a third network comes later.
  ASSERT_TRUE(t.update(reply({{.ssid = "home", .mac = mac(0, 0, 0x0C, 1), .rssi = -50},
                              {.ssid = "home", .mac = mac(0, 0, 0x0C, 2), .rssi = -70}})));
  ASSERT_EQ(t.size(), 2u);
  const uintptr_t first = t.key(0);

  // The second scan: the first AP drifts, the second is gone, a new one appears.
  ASSERT_TRUE(t.update(reply({{.ssid = "late", .mac = mac(0, 0, 0x0C, 3)},
                              {.ssid = "home", .mac = mac(0, 0, 0x0C, 1), .rssi = -41}})));
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t.key(0), first);  // updated in place
  EXPECT_EQ(t.row(0).rssi(), -41);
  EXPECT_FALSE(t.row(1).seen());
  EXPECT_EQ(t.row(1).rssi(), ScanEntry::kNotSeen);
  EXPECT_EQ(names(t), (std::vector<std::string>{"home", "home", "late"}));

  // A row is found when its stored name begins with the entry's name: a scan that
  // reports "home" cut to "ho" updates the row instead of adding one.
  ASSERT_TRUE(t.update(reply({{.ssid = "ho", .mac = mac(0, 0, 0x0C, 1)}})));
  EXPECT_EQ(t.size(), 3u);
  EXPECT_EQ(t.row(0).ssid(), "ho");
  // A name no row begins with is a new row even at a known address.
  ASSERT_TRUE(t.update(reply({{.ssid = "other", .mac = mac(0, 0, 0x0C, 1)}})));
  EXPECT_EQ(t.size(), 4u);

  // An untrusted reply leaves every row as it was, seen or not.
  const int32_t before = t.row(3).rssi();
  EXPECT_FALSE(t.update(reply({}, 0)));
  EXPECT_EQ(t.row(3).rssi(), before);
  t.clear();
  EXPECT_EQ(t.size(), 0u);
}

TEST(ScanTable, EveryColumnOfARow) {
  struct Case {
    const char* what;
    Item item;
    bool seen;
    const char* cells;
  } cases[] = {
      {"an open g access point, strong", {.ssid = "cafe", .mac = {0x00, 0x00, 0x0C, 0x12, 0x34, 0x56}, .rssi = -40},
       true, "[13] | [2] | [6] | [0] | cafe | 00:00:0C:12:34:56 | 6 | [12] | 100 msec | Cisco"},
      {"a private b access point at -50 dBm", {.ssid = "wep", .mac = {0x00, 0xA0, 0xC9, 0xAB, 0xCD, 0xEF}, .privacy = 1,
       .rssi = -50, .type = 1, .beacon = 200, .frequency = 2462000},
       true, "[13] | [2] | [4] | [3] | wep | 00:A0:C9:AB:CD:EF | 11 | [11] | 200 msec | Intel-HF1-06"},
      {"an a network just below -50 dBm", {.ssid = "lab5", .mac = {0x00, 0x00, 0x0A, 1, 2, 3}, .rssi = -51, .type = 2,
       .frequency = 5180000},
       true, "[13] | [2] | [5] | [0] | lab5 | 00:00:0A:01:02:03 | 36 | [10] | 100 msec | Omron Tateisi Elec"},
      {"an ad hoc cell of an unknown maker, weak", {.ssid = "peer", .mac = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, .rssi = -81,
       .type = 0, .frequency = 2412000, .mode = 0},
       true, "[13] | [1] | [4] | [0] | peer | FF:FF:FF:FF:FF:FF | 1 | [7] | 100 msec | "},
      {"an unknown mode at -80 dBm", {.ssid = "odd", .mac = {0, 0, 0, 0, 0, 1}, .rssi = -80, .type = 9, .mode = 7},
       true, "[13] | [0] | [4] | [0] | odd | 00:00:00:00:00:01 | 6 | [8] | 100 msec | Xerox"},
      {"a network no longer seen", {.ssid = "gone", .mac = {0x00, 0x00, 0x0B, 0, 0, 9}, .rssi = -40},
       false, "[14] | [2] | [6] | [0] | gone | 00:00:0B:00:00:09 | 6 | [0] | 100 msec | Matrix"},
      {"a name longer than 32 bytes shows 32",
       {.ssid = std::string(32, 'n'), .mac = {0, 0, 0x0C, 0, 0, 1}, .rssi = -60, .ssidLength = 200},
       true, "[13] | [2] | [6] | [0] | nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn | 00:00:0C:00:00:01 | 6 | [10] | 100 msec | Cisco"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScanTable t(vendor);
    ASSERT_TRUE(t.update(reply({c.item})));
    if (!c.seen) {
      ASSERT_TRUE(t.update(reply({{.ssid = "other", .mac = {9, 9, 9, 9, 9, 9}}})));
    }
    EXPECT_EQ(rowText(t, 0), c.cells);
  }
}

TEST(ScanTable, SignalPicturesStepEveryTenDecibels) {
  const std::pair<int32_t, int> steps[] = {{0, 12},   {-40, 12}, {-41, 11}, {-50, 11}, {-59, 10}, {-60, 10},
                                           {-61, 9},  {-70, 9},  {-71, 8},  {-80, 8},  {-81, 7},  {-200, 7}};
  for (const auto& [dbm, image] : steps) EXPECT_EQ(ScanTable::signalImage(dbm), image) << dbm;
}

TEST(ScanTable, EachColumnSortsBothWays) {
  // Five networks that differ in every sorted field; the order is given by name.
  const std::vector<Item> items = {
      {.ssid = "Delta", .mac = {0x00, 0xA0, 0xC9, 0, 0, 4}, .privacy = 1, .rssi = -70, .type = 3, .beacon = 300,
       .frequency = 2412000, .mode = 1},
      {.ssid = "alpha", .mac = {0x00, 0x00, 0x0C, 0, 0, 1}, .privacy = 0, .rssi = -40, .type = 2, .beacon = 100,
       .frequency = 5180000, .mode = 1},
      {.ssid = "charlie", .mac = {0x00, 0x00, 0x0A, 0, 0, 3}, .privacy = 0, .rssi = -55, .type = 1, .beacon = 50,
       .frequency = 2437000, .mode = 0},
      {.ssid = "bravo", .mac = {0x00, 0x00, 0x0B, 0, 0, 2}, .privacy = 1, .rssi = -90, .type = 4, .beacon = 200,
       .frequency = 2462000, .mode = 1},
      {.ssid = "echo", .mac = {0x00, 0x00, 0x00, 0, 0, 5}, .privacy = 0, .rssi = -60, .type = 0, .beacon = 150,
       .frequency = 2484000, .mode = 0},
  };
  ScanTable t(vendor);
  ASSERT_TRUE(t.update(reply(items)));
  // "echo" is not seen in the latest scan.
  std::vector<Item> withoutEcho(items.begin(), items.end() - 1);
  ASSERT_TRUE(t.update(reply(withoutEcho)));

  auto sorted = [&](int column, bool flag) {
    std::vector<size_t> order(t.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return t.compare(column, t.row(a), t.row(b), flag) < 0; });
    std::string s;
    for (size_t i : order) s += (s.empty() ? "" : " ") + std::string(t.row(i).ssid());
    return s;
  };
  struct Case {
    int column;
    const char* flagSet;  // the first click
    const char* flagClear;  // the second click
  } cases[] = {
      {0, "echo Delta alpha charlie bravo", "Delta alpha charlie bravo echo"},          // not seen first
      {1, "Delta alpha bravo charlie echo", "charlie echo Delta alpha bravo"},          // infrastructure first
      {2, "bravo Delta charlie echo alpha", "alpha charlie echo Delta bravo"},          // 4, g, b = FH, a
      {3, "Delta bravo alpha charlie echo", "alpha charlie echo Delta bravo"},          // private first
      {4, "echo Delta charlie bravo alpha", "alpha bravo charlie Delta echo"},          // name, descending
      {5, "echo charlie bravo alpha Delta", "Delta alpha bravo charlie echo"},          // address, ascending
      {6, "alpha echo bravo charlie Delta", "Delta charlie bravo echo alpha"},          // channel, descending
      {7, "echo bravo Delta charlie alpha", "alpha charlie Delta bravo echo"},          // signal, ascending
      {8, "charlie alpha echo bravo Delta", "Delta bravo echo alpha charlie"},          // beacon, ascending
      {9, "echo charlie bravo Delta alpha", "alpha Delta bravo charlie echo"},          // vendor, descending
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("column " + std::to_string(c.column));
    EXPECT_EQ(sorted(c.column, true), c.flagSet);
    EXPECT_EQ(sorted(c.column, false), c.flagClear);
  }
}

TEST(ScanTable, NamesCompareWithoutCaseOverTheFirstName) {
  ScanTable t(vendor);
  ASSERT_TRUE(t.update(reply({{.ssid = "Net", .mac = {0, 0, 0x0C, 0, 0, 1}},
                              {.ssid = "nET-long", .mac = {0, 0, 0x0C, 0, 0, 2}},
                              {.ssid = "nes", .mac = {0, 0, 0x0C, 0, 0, 3}}})));
  // "Net" is a prefix of "nET-long" without regard to case: equal one way...
  EXPECT_EQ(t.compare(4, t.row(0), t.row(1), true), 0);
  // ...but not the other, where the longer name is compared over its own length.
  EXPECT_NE(t.compare(4, t.row(1), t.row(0), true), 0);
  EXPECT_LT(t.compare(4, t.row(0), t.row(2), true), 0);  // descending: "net" before "nes"
  EXPECT_GT(t.compare(4, t.row(0), t.row(2), false), 0);
}

TEST(ScanTable, ALaterNetworkTypeSortsAfterTheKnownOnes) {
  EXPECT_LT(ScanTable::networkTypePlace(2), ScanTable::networkTypePlace(0));
  EXPECT_EQ(ScanTable::networkTypePlace(0), ScanTable::networkTypePlace(1));
  EXPECT_LT(ScanTable::networkTypePlace(1), ScanTable::networkTypePlace(3));
  EXPECT_LT(ScanTable::networkTypePlace(3), ScanTable::networkTypePlace(4));
  EXPECT_LT(ScanTable::networkTypePlace(4), ScanTable::networkTypePlace(5));
  EXPECT_EQ(ScanTable::networkTypePlace(5), ScanTable::networkTypePlace(0xFFFFFFFFu));
}

TEST(ScanTable, TheStoredNameStructureIsCutTo32) {
  ScanTable t(vendor);
  ASSERT_TRUE(t.update(reply({{.ssid = "abc", .mac = {0, 0, 0x0C, 0, 0, 1}, .ssidLength = 0xFFFF}})));
  const std::array<uint8_t, 36> s = t.row(0).ssidStruct();
  EXPECT_EQ(s[0], 32);
  EXPECT_EQ(s[1] | s[2] | s[3], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.data() + 4), 3), "abc");
}

}  // namespace
}  // namespace qrv::ui
