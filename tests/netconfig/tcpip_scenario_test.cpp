// The stored profiles of the tree's TCP/IP scenario, read as the apply reads them and
// put onto its adapters on virtual time.

#include "netconfig/tcpip_config.h"

#include "platform/data_protection.h"
#include "profiles/profile_store.h"
#include "tests/netconfig/tcpip_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qrv::netconfig {
namespace {

using testing::Tcpip;
using Log = std::vector<std::string>;

// A file that cannot be opened yields an empty string and no error here, so a wrong name in
// QRV_SCENARIO_DIR only shows later, when the notebook is built from empty text or a profile is
// not found.
std::string scenarioText(const std::string& file) {
  std::ifstream in(std::string(QRV_SCENARIO_DIR) + "/" + file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

/// Reads stored profile `name` for the fixture's wired entry as the apply does; 0 or
/// the reason it cannot be applied (-1 without a machine key).
int readStored(Tcpip& t, const char* name, profiles::ProfileRecord& record) {
  // Dereferenced for the store's ports only once open has returned ok, and declared before the
  // store so that it outlives it.
  std::unique_ptr<platform::DataProtection> protection;
  if (platform::DataProtection::open(t.book.dir.path(), protection) != platform::DataProtection::OpenResult::ok) return -1;
  const profiles::ProfileStore store(profiles::ProfileStore::Ports{
      .registry = *t.book.registry, .protection = *protection, .trace = nullptr, .adapters = {}, .manualSwitch = nullptr,
      .messageText = {}});
  // The entry is handed over as it stands, which is why both tests replace its deviceName before
  // they call this.
  return store.readForApply(name, t.eth, record);
}

// "Office fixed" appears twice to show that the adapter alone changes the reported steps: 14, 38,
// 14 on the first device but 14, 71 on the second, with the same address, printer and name servers
// at the end.
TEST(TcpipScenario, StoredProfilesApplyWithTheirResultsAndPrinters) {
  const std::string lan = "\\DEVICE\\{3B7E2A10-55C4-4D2B-9F0A-6E1D2C3B4A50}";
  const std::string dock = "\\DEVICE\\{3B7E2A10-55C4-4D2B-9F0A-6E1D2C3B4A52}";
  struct Case {
    const char* profile;
    std::string device;
    int result;
    Log log;
    std::string shown;
    std::string printer;
    std::string nameServer;
  } cases[] = {
      {"Office fixed", lan, kTcpipDone, {"14", "38", "14"}, "10.30.0.40 255.255.255.0 10.30.0.1",
       "\\\\print-01\\Floor 2 Colour", "10.30.0.2,10.30.0.3"},
      {"Old desk", lan, kTcpipDone, {"14", "38", "14"}, "10.30.0.41 255.255.255.0 10.30.0.1", "Office Laser", "10.30.0.2"},
      {"Taken address", lan, kTcpipFailed, {"14", "38", "14", "43"}, "0.0.0.0 0.0.0.0 0.0.0.0", "Office Laser", ""},
      {"Office DHCP", lan, kTcpipDone, {"14", "38", "39"}, "10.30.0.100 255.255.255.0 10.30.0.1", "Office Laser", ""},
      {"Office fixed", dock, kTcpipDone, {"14", "71"}, "10.30.0.40 255.255.255.0 10.30.0.1",
       "\\\\print-01\\Floor 2 Colour", "10.30.0.2,10.30.0.3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.profile) + " on " + c.device);
    // A new notebook for each case, so that no address, default printer or status log carries
    // over. Its constructor has already let 3000 ms pass and has given eth the fixture's own GUID,
    // which the next line replaces.
    Tcpip t(scenarioText("tcpip_settings.toml"));
    t.eth.deviceName = c.device;
    profiles::ProfileRecord record;
    ASSERT_EQ(readStored(t, c.profile, record), 0);
    EXPECT_EQ(t.config.apply(t.eth, record.tcpip), c.result);
    EXPECT_EQ(t.status.log, c.log);
    EXPECT_EQ(t.shown(adapterGuid(c.device)), c.shown);
    EXPECT_EQ(t.book.nb().spooler().defaultPrinter(), c.printer);
    // An empty nameServer means that the value is not checked, not that it must be empty. It is
    // left out for the refused address and for DHCP.
    if (!c.nameServer.empty()) {
      EXPECT_EQ(t.nameServer(adapterGuid(c.device)), c.nameServer);
    }
  }
}

TEST(TcpipScenario, HostileConnectionNamesOfTheTreesScenarioEachTakeTheAddress) {
  for (const char* guid : {"{4C8F3B21-66D5-4E3C-8A1B-7F2E3D4C5B61}", "{4C8F3B21-66D5-4E3C-8A1B-7F2E3D4C5B62}",
                           "{4C8F3B21-66D5-4E3C-8A1B-7F2E3D4C5B63}"}) {
    SCOPED_TRACE(guid);
    Tcpip t(scenarioText("hostile_connection_names.toml"));
    t.eth.deviceName = std::string("\\DEVICE\\") + guid;
    profiles::ProfileRecord record;
    ASSERT_EQ(readStored(t, "Desk", record), 0);
    EXPECT_EQ(t.config.apply(t.eth, record.tcpip), kTcpipDone);
    EXPECT_EQ(t.shown(guid), "10.40.0.20 255.255.255.0 10.40.0.1");
    EXPECT_FALSE(t.book.traced("no interface named"));
  }
}

}  // namespace
}  // namespace qrv::netconfig
