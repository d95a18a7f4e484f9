#pragma once
// A small notebook for a test: a scenario in a few lines of TOML, built on a virtual
// clock with a registry in a fresh directory, plus a client that sends raw driver
// requests as the program's driver channel does.

#include "platform/registry.h"
#include "platform/virtual_clock.h"
#include "sim/ndis_protocol.h"
#include "sim/scenario_parser.h"
#include "sim/simulated_notebook.h"
#include "sim/wire.h"
#include "tests/sim/notebook_builder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace qrv::sim::test {

/// A fresh directory, removed at the end.
class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/qrv-sim-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

/// Two adapters, two networks and a segment that most tests start from.
inline const char* kBaseScenario = R"(
[[segments]]
name = "lan"
gateway = "10.0.0.1"
gateway_mac = "00:0F:66:00:00:01"
dhcp_pool = "10.0.0.100"
dns = ["10.0.0.2"]
hosts = ["10.0.0.7"]
traffic_ms = 0

[[networks]]
ssid = "open-net"
bssid = "00:11:22:33:44:01"
channel = 6
rssi = -50
segment = "lan"

[[networks]]
ssid = "wep-net"
bssid = "00:11:22:33:44:02"
channel = 11
band = "b"
encryption = "wep"
wep_key = "0102030405"
rssi = -70

[[networks]]
ssid = "psk-net"
bssid = "00:11:22:33:44:03"
channel = 1
auth = "wpa-psk"
encryption = "tkip"
rssi = -60

[[adapters]]
id = "wlan"
guid = "{11111111-2222-3333-4444-555555555555}"
description = "Intel(R) PRO/Wireless 2200BG"
kind = "wireless"
pnp_id = 'PCI\VEN_8086&DEV_4220\1'
mac = "00:0C:F1:00:00:01"
connection = "Wireless Network Connection"
bands = ["b", "g"]

[[adapters]]
id = "eth"
guid = "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}"
description = "Broadcom 440x 10/100"
kind = "wired"
pnp_id = 'PCI\VEN_14E4&DEV_4401\2'
mac = "00:0D:56:00:00:02"
connection = "Local Area Connection"
cable = "lan"

[services]
wzcsvc = "stopped"
)";

/// A second wireless adapter "wlan2" to add to the base scenario; `more` are its further
/// lines.
inline std::string secondWireless(const std::string& more) {
  return NotebookBuilder()
      .adapter({.id = "wlan2",
                .guid = "{44444444-2222-3333-4444-555555555555}",
                .description = "Second Wireless",
                .kind = "wireless",
                .more = more})
      .toml();
}

class Notebook {
 public:
  /// Builds the notebook of `toml`; a scenario that does not load fails the test.
  explicit Notebook(const std::string& toml) : trace(clock) {
    EXPECT_EQ(platform::Registry::open(dir.path(), registry), platform::ERROR_SUCCESS);
    std::string error;
    loaded = ScenarioParser::parse(toml, "test.toml", scenario, error);
    EXPECT_TRUE(loaded) << error;
    if (loaded && registry) notebook = std::make_unique<SimulatedNotebook>(scenario, clock, *registry, handles, trace);
    // No program to wait for: the timeline counts from the notebook's start.
    if (notebook) notebook->startTimeline();
  }

  /// The notebook; a scenario that did not load ends the test here.
  SimulatedNotebook& nb() {
    if (!notebook) {
      ADD_FAILURE() << "the scenario did not load";
      std::abort();
    }
    return *notebook;
  }
  void run(uint64_t ms) { clock.runFor(ms); }
  /// Whether some trace line contains `text`.
  bool traced(const std::string& text) const {
    for (const std::string& l : trace.lines()) {
      if (l.find(text) != std::string::npos) return true;
    }
    return false;
  }

  platform::VirtualClock clock;
  platform::Trace trace;
  platform::HandleTable handles;
  TempDir dir;
  std::unique_ptr<platform::Registry> registry;
  Scenario scenario;
  bool loaded = false;
  std::unique_ptr<SimulatedNotebook> notebook;
};

/// Sends raw requests through a device handle as the driver channel does.
class DriverClient {
 public:
  struct Reply {
    bool ok = false;
    uint32_t error = 0;
    uint32_t bytesReturned = 0;
    std::vector<uint8_t> data;  ///< the data area up to the written-back length
    std::vector<uint8_t> raw;   ///< the whole buffer after the call
  };

  explicit DriverClient(platform::DeviceFile& file) : file_(file) {}

  Reply request(const std::string& deviceName, uint32_t code, const std::vector<uint8_t>& payload = {},
                uint32_t dataLength = ndis::kDataBytes) {
    std::vector<uint8_t> buf(ndis::kRequestBytes, 0);
    const std::vector<uint8_t> name = wire::utf16Bytes(wire::utf16(deviceName));
    wire::putBytes(buf, 0, name);
    wire::putU32(buf, ndis::kNameLengthOffset, static_cast<uint32_t>(name.size()));
    wire::putU32(buf, ndis::kDataLengthOffset, dataLength);
    wire::putBytes(buf, ndis::kDataOffset, payload);
    Reply r;
    r.ok = file_.deviceIoControl(code, buf.data(), static_cast<uint32_t>(buf.size()), buf.data(),
                                 static_cast<uint32_t>(buf.size()), &r.bytesReturned);
    r.error = r.ok ? 0 : file_.lastError();
    const uint32_t length = *wire::u32(buf, ndis::kDataLengthOffset);
    if (r.ok) r.data.assign(buf.begin() + ndis::kDataOffset, buf.begin() + ndis::kDataOffset + length);
    r.raw = std::move(buf);
    return r;
  }

  Reply queryOid(const std::string& dev, uint32_t oid) {
    std::vector<uint8_t> payload(8, 0);
    wire::putU32(payload, 0, oid);
    Reply r = request(dev, ndis::kQueryOid, payload);
    if (r.ok) r.data.erase(r.data.begin(), r.data.begin() + 4);  // the value after the OID
    return r;
  }

  Reply setOid(const std::string& dev, uint32_t oid, const std::vector<uint8_t>& value) {
    std::vector<uint8_t> payload(4, 0);
    wire::putU32(payload, 0, oid);
    payload.insert(payload.end(), value.begin(), value.end());
    return request(dev, ndis::kSetOid, payload, static_cast<uint32_t>(payload.size()));
  }

  bool setDword(const std::string& dev, uint32_t oid, uint32_t v) { return setOid(dev, oid, dword(v)).ok; }

  bool setSsid(const std::string& dev, const std::string& ssid) {
    std::vector<uint8_t> v = dword(static_cast<uint32_t>(ssid.size()));
    v.insert(v.end(), ssid.begin(), ssid.end());
    v.resize(36, 0);
    return setOid(dev, ndis::kOid80211Ssid, v).ok;
  }

  /// NDIS_802_11_WEP with `key` at index `index` (bit 31 marks the transmit key).
  bool addWep(const std::string& dev, uint32_t index, const std::vector<uint8_t>& key) {
    std::vector<uint8_t> v = dword(static_cast<uint32_t>(12 + key.size()));
    wire::appendU32(v, index);
    wire::appendU32(v, static_cast<uint32_t>(key.size()));
    v.insert(v.end(), key.begin(), key.end());
    return setOid(dev, ndis::kOid80211AddWep, v).ok;
  }

  static std::vector<uint8_t> dword(uint32_t v) {
    std::vector<uint8_t> out;
    wire::appendU32(out, v);
    return out;
  }

 private:
  platform::DeviceFile& file_;
};

inline const std::string kWlan = "\\DEVICE\\{11111111-2222-3333-4444-555555555555}";
inline const std::string kEth = "\\DEVICE\\{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}";

/// Opens the driver or fails the test.
inline std::unique_ptr<platform::DeviceFile> openDriver(SimulatedNotebook& nb) {
  std::unique_ptr<platform::DeviceFile> f;
  EXPECT_EQ(nb.deviceFiles().open("\\\\.\\NdisQrv", f), platform::ERROR_SUCCESS);
  return f;
}

/// The first dword of a reply's value.
inline uint32_t dwordOf(const std::vector<uint8_t>& data) { return wire::u32(data, 0).value_or(0xDEADBEEF); }

}  // namespace qrv::sim::test
