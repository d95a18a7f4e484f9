#pragma once
// A small wired and wireless notebook on virtual time with the program's TCP/IP
// configuration over it: entries made by hand for the notebook's adapters (discovery is
// not needed to configure an address), a status port that records what the steps
// report, and the options the configuration asks.

#include "driver/adapter_status.h"
#include "driver/driver_channel.h"
#include "netconfig/adapter_table.h"
#include "netconfig/tcpip_config.h"
#include "platform/ipv4_dword.h"
#include "tests/sim/sim_fixture.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace qrv::netconfig::testing {

/// Keeps the status texts as "text N" on the adapter and logs every report.
class RecordingStatus final : public driver::AdapterStatus {
 public:
  void setStatus(AdapterEntry* adapter, int message) override {
    if (adapter == nullptr) return;
    adapter->statusText = "text " + std::to_string(message);
    log.push_back(std::to_string(message));
  }
  void setProfileLine(AdapterEntry* adapter, std::string_view text) override {
    if (adapter == nullptr) return;
    adapter->profileName = text;
    log.push_back("profile \"" + std::string(text) + "\"");
  }
  bool isCurrent(const AdapterEntry*) const override { return false; }

  std::vector<std::string> log;
};

inline const std::string kEthGuid = "{AAAAAAAA-0000-0000-0000-000000000001}";
inline const std::string kWlanGuid = "{BBBBBBBB-0000-0000-0000-000000000002}";

/// A TOML basic string of `text`.
inline std::string tomlText(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

/// The notebook: segment "lan" (gateway 10.0.0.1, leases from 10.0.0.100, DNS 10.0.0.2,
/// another host at 10.0.0.7), segment "quiet" without a DHCP server (gateway 10.1.0.1),
/// a wired adapter "eth" (plugged into "lan" unless `eth` says otherwise) and a wireless
/// one "wlan" on no network. `eth` and `wlan` are added to the adapters' entries (`eth`
/// may name its own connection).
inline std::string tcpipScenario(const std::string& eth = "cable = \"lan\"", const std::string& wlan = "", const std::string& more = "") {
  return R"([[segments]]
name = "lan"
gateway = "10.0.0.1"
dns = ["10.0.0.2"]
hosts = ["10.0.0.7"]
traffic_ms = 0

[[segments]]
name = "quiet"
gateway = "10.1.0.1"
dhcp = false
traffic_ms = 0

[[printers]]
name = "Office Laser"
default = true

[[printers]]
name = "\\\\print\\Floor 2"
connection = true

[[adapters]]
id = "eth"
guid = ")" + kEthGuid + R"("
description = "Wired NIC"
kind = "wired"
)" + (eth.find("connection =") == std::string::npos ? "connection = \"Local Area Connection\"\n" : "") + eth + R"(

[[adapters]]
id = "wlan"
guid = ")" + kWlanGuid + R"("
description = "Wireless NIC"
kind = "wireless"
connection = "Wireless Network Connection"
)" + wlan + R"(

[services]
wzcsvc = "stopped"
)" + more;
}

/// An address as its stored number.
inline uint32_t ip(const char* text) { return platform::ipv4DwordFromText(text).value_or(0xFFFFFFFFu); }

class Tcpip {
 public:
  /// Builds the notebook and lets `settleMs` of virtual time pass (leases arrive).
  explicit Tcpip(const std::string& toml, uint64_t settleMs = 3000)
      : book(toml),
        channel(driver::DriverChannel::Ports{book.clock, book.nb().deviceFiles(), book.nb().serviceManager(), book.handles}),
        table(AdapterTable::Ports{channel, *book.registry, book.nb().ipHelper(), book.nb().bindingOrder(), book.trace,
                                  [](int n) { return "text " + std::to_string(n); }}),
        cancel(std::make_shared<platform::Event>(book.clock, false, false, "tcpipCancelEvent")),
        config(TcpipConfig::Ports{*book.registry, book.nb().ipHelper(), book.nb().commands(), book.nb().spooler(),
                                  book.clock, book.trace, status, cancel,
                                  [this](AdapterEntry& e) { return table.readIpInfo(e); },
                                  [](int n) { return n == kMsgIpSupportDone ? "done for \"%s\"" : "text " + std::to_string(n); },
                                  [this] { return exclusiveMode; }, [this] { return ipSupport; }}) {
    book.run(settleMs);
    eth.deviceName = "\\DEVICE\\" + kEthGuid;
    eth.connected = 1;
    wlan.deviceName = "\\DEVICE\\" + kWlanGuid;
    wlan.wireless = 1;
    wlan.ssid = "cafe";
  }

  /// "address mask gateway" of an adapter as the IP helper shows it.
  std::string shown(const std::string& guid) {
    std::vector<platform::IpAdapterInfo> all;
    book.nb().ipHelper().getAdaptersInfo(all);
    for (const platform::IpAdapterInfo& a : all) {
      if (a.adapterName == guid) return a.addresses[0].address + " " + a.addresses[0].mask + " " + a.gateways[0].address;
    }
    return "not listed";
  }
  /// A registry value of the adapter's TCP/IP interface key as text ("<none>" when absent).
  std::string nameServer(const std::string& guid) {
    using namespace platform;
    HKEY key = 0;
    if (book.registry->openKey(HKEY_LOCAL_MACHINE, tcpipInterfaceKey(guid), KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
    char buffer[256] = {};
    uint32_t size = 255;
    const LSTATUS rc = book.registry->queryValue(key, "NameServer", nullptr, reinterpret_cast<uint8_t*>(buffer), &size);
    book.registry->closeKey(key);
    return rc == ERROR_SUCCESS ? std::string(buffer, ::strnlen(buffer, size)) : "<none>";
  }
  /// The program's command lines ("run [...]", "exit 0 after 1200 ms", ...).
  std::vector<std::string> commands() const {
    std::vector<std::string> out;
    for (const std::string& l : book.trace.channel("command")) {
      const std::string text = l.substr(std::string("command: ").size());
      if (text.rfind("run ", 0) == 0 || text.rfind("exit ", 0) == 0 || text.rfind("terminated", 0) == 0 ||
          text.rfind("not started", 0) == 0 || text.rfind("wait failed", 0) == 0) {
        out.push_back(text);
      }
    }
    return out;
  }

  sim::test::Notebook book;
  driver::DriverChannel channel;
  AdapterTable table;
  RecordingStatus status;
  std::shared_ptr<platform::Event> cancel;
  bool exclusiveMode = true;
  bool ipSupport = false;
  TcpipConfig config;
  AdapterEntry eth;
  AdapterEntry wlan;
};

/// A profile's TCP/IP part.
inline TcpipSettings fixed(const char* address, const char* mask, const char* gateway, const char* dns1 = "10.0.0.2",
                           const char* dns2 = "0.0.0.0") {
  TcpipSettings s;
  s.ip = ip(address);
  s.subnet = ip(mask);
  s.gateway = ip(gateway);
  s.dns1 = ip(dns1);
  s.dns2 = ip(dns2);
  return s;
}
inline TcpipSettings dhcp() {
  TcpipSettings s;
  s.dhcpIp = 1;
  s.dhcpDns = 1;
  return s;
}

}  // namespace qrv::netconfig::testing
