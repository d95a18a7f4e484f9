// Whole profiles for export and import: read with every value the save writes (the key
// only when asked for), and written back many at once in one transaction.

#include "tests/profiles/store_fixture.h"

namespace qrv::profiles::test {
namespace {

class BatchTest : public StoreTest {
 protected:
  /// Every value of key `name` but KeyData, and KeyData's plain text.
  std::map<std::string, std::string> stored(const std::string& name) {
    std::map<std::string, std::string> out;
    for (const char* v : {"Order", "ProfileVer", "802.11NIC", "IBSS", "80211mode", "DSConfig", "SSID", "Privacy",
                          "ConstructAdhoc", "Auth", "Encryption", "Key", "Switch", "DHCPIP", "DHCPDNS", "Ip", "Subnet",
                          "Gateway", "Dns1", "Dns2", "Printer"}) {
      if (const std::optional<Raw> r = raw(name, v)) out[v] = std::to_string(r->type) + "/" + r->bytes;
    }
    if (const std::optional<Raw> key = raw(name, "KeyData")) {
      std::vector<uint8_t> plain;
      EXPECT_TRUE(protection->unprotect(reinterpret_cast<const uint8_t*>(key->bytes.data()), key->bytes.size(), plain));
      out["KeyData"] = std::string(plain.begin(), plain.end());
    }
    return out;
  }
};

TEST_F(BatchTest, WholeProfilesReadAsStoredAndComeBackTheSame) {
  put("Office", wirelessProfile());
  put("Desk", wiredProfile());
  Values old = wirelessProfile();
  old.erase("ProfileVer");
  put("Old", old);
  Values broken = wiredProfile();
  broken.erase("802.11NIC");
  put("Broken", broken);

  ProfileRecord r;
  EXPECT_EQ(store->readWhole("Old", true, r), ProfileStore::WholeRead::previousLayout);
  EXPECT_EQ(store->readWhole("Broken", true, r), ProfileStore::WholeRead::damaged);
  EXPECT_EQ(store->readWhole("Gone", true, r), ProfileStore::WholeRead::notOpened);
  ASSERT_EQ(store->readWhole("Office", false, r), ProfileStore::WholeRead::read);
  EXPECT_EQ(r.wireless.keyData.get(), "") << "the key is unsealed only when asked for";
  EXPECT_EQ(r.order, 3);
  EXPECT_EQ(r.tcpip.printer, "HP LaserJet 4250");

  const std::map<std::string, std::string> office = stored("Office"), desk = stored("Desk");
  std::vector<ProfileRecord> records(2);
  ASSERT_EQ(store->readWhole("Office", true, records[0]), ProfileStore::WholeRead::read);
  ASSERT_EQ(store->readWhole("Desk", true, records[1]), ProfileStore::WholeRead::read);
  EXPECT_EQ(records[0].wireless.keyData.get(), "secret-psk");
  ASSERT_TRUE(store->remove("Office"));
  ASSERT_TRUE(store->remove("Desk"));
  ASSERT_TRUE(store->saveAll(records));
  EXPECT_EQ(stored("Office"), office);
  EXPECT_EQ(stored("Desk"), desk);
  EXPECT_NE(raw("Office", "KeyData")->bytes, "secret-psk") << "stored protected";
}

TEST_F(BatchTest, SaveAllInterruptedAtEachStepLeavesTheStoreAsItWas) {
  put("Desk", wiredProfile());
  std::vector<ProfileRecord> records(3);
  ASSERT_EQ(store->readWhole("Desk", false, records[0]), ProfileStore::WholeRead::read);
  records[0].tcpip.printer = "Another";
  records[1] = records[0];
  records[1].name = "Second";
  records[2] = records[0];
  records[2].name = "Third";
  const std::string before = dump();
  uint32_t step = 1;
  for (;; ++step) {
    ASSERT_LT(step, 400u) << "saveAll never got through";
    reg->injectFault(step);
    const bool saved = store->saveAll(records);
    reg->injectFault(0);
    if (saved) break;
    SCOPED_TRACE("fault at step " + std::to_string(step));
    ASSERT_EQ(dump(), before);
  }
  EXPECT_GT(step, 1u);
  EXPECT_EQ(raw("Desk", "Printer")->bytes, "Another");
  EXPECT_TRUE(store->exists("Third"));

  // A name that cannot be a key refuses the whole batch.
  const std::string after = dump();
  records[1].name = "a\\b";
  records[0].tcpip.printer = "Changed";
  EXPECT_FALSE(store->saveAll(records));
  EXPECT_EQ(dump(), after);
}

}  // namespace
}  // namespace qrv::profiles::test
