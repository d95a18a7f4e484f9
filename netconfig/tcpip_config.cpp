#include "netconfig/tcpip_config.h"

#include "platform/ipv4_dword.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace qrv::netconfig {

using Argv = std::vector<std::string>;

std::string tcpipInterfaceKey(std::string_view guid) {
  return std::string("SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\") + std::string(guid);
}

std::string connectionKey(std::string_view guid) {
  return std::string("SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\") +
         std::string(guid) + "\\Connection";
}

std::string adapterGuid(std::string_view deviceName) {
  return deviceName.size() > 8 ? std::string(deviceName.substr(8)) : std::string();
}

bool dnsIsAutomatic(platform::Registry& registry, const AdapterEntry& adapter) {
  using namespace platform;
  const std::string guid = adapterGuid(adapter.deviceName.get());
  if (guid.empty()) return false;
  HKEY key = 0;
  if (registry.openKey(HKEY_LOCAL_MACHINE, tcpipInterfaceKey(guid), KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
    return false;
  }
  uint8_t buffer[65] = {};
  uint32_t size = 64;
  const LSTATUS rc = registry.queryValue(key, "NameServer", nullptr, buffer, &size);
  registry.closeKey(key);
  if (rc == ERROR_FILE_NOT_FOUND) return true;
  if (rc != ERROR_SUCCESS) return false;
  return buffer[0] == 0;
}

// ---- Commands

Argv dhcpAddressCommand(std::string_view name) {
  return {"netsh", "interface", "ip", "set", "address", std::string(name), "source=dhcp"};
}

Argv fixedAddressCommand(std::string_view name, uint32_t ip, uint32_t subnet, uint32_t gateway) {
  using platform::ipv4DwordText;
  return {"netsh", "interface", "ip", "set", "address", std::string(name), "static",
          ipv4DwordText(ip), ipv4DwordText(subnet), ipv4DwordText(gateway), "1"};
}

Argv dhcpDnsCommand(std::string_view name) {
  return {"netsh", "interface", "ip", "set", "dns", std::string(name), "source=dhcp"};
}

Argv fixedDnsCommand(std::string_view name, uint32_t dns1) {
  return {"netsh", "interface", "ip", "set", "dns", std::string(name), "static", platform::ipv4DwordText(dns1), "primary"};
}

Argv releaseCommand(std::string_view name) { return {"ipconfig", "/release", std::string(name)}; }

// ---- TcpipConfig

TcpipConfig::TcpipConfig(Ports ports)
    : ports_(std::move(ports)),
      runner_(CommandRunner::Ports{ports_.commands, ports_.clock, ports_.trace}),
      printer_(DefaultPrinter::Ports{ports_.spooler, ports_.trace}) {}

bool TcpipConfig::dnsIsAutomatic(const AdapterEntry& adapter) const {
  return netconfig::dnsIsAutomatic(ports_.registry, adapter);
}

TcpipConfig::NameRead TcpipConfig::readConnectionName(const AdapterEntry& adapter, std::string& name) const {
  using namespace platform;
  const std::string guid = adapterGuid(adapter.deviceName.get());
  HKEY key = 0;
  if (guid.empty() || ports_.registry.openKey(HKEY_LOCAL_MACHINE, connectionKey(guid), KEY_READ, &key) != ERROR_SUCCESS) {
    return NameRead::noKey;
  }
  char buffer[kConnectionNameBytes + 1] = {};
  uint32_t size = kConnectionNameBytes;
  const LSTATUS rc = ports_.registry.queryValue(key, "Name", nullptr, reinterpret_cast<uint8_t*>(buffer), &size);
  ports_.registry.closeKey(key);
  if (rc != ERROR_SUCCESS) return NameRead::noValue;
  name.assign(buffer, ::strnlen(buffer, kConnectionNameBytes));
  return NameRead::ok;
}

// The event is consumed by the test even when the adapter is still connected: a
// signal without a lost medium means nothing here.
bool TcpipConfig::cancelled(const AdapterEntry& adapter) {
  if (!ports_.cancelEvent) return false;
  const bool signalled = platform::waitForSingle(*ports_.cancelEvent, 0) == platform::kWaitObject0;
  return signalled && adapter.connected == 0;
}

int TcpipConfig::stopped(AdapterEntry& adapter) {
  setStatus(adapter, kMsgStopped);
  return kTcpipStopped;
}

int TcpipConfig::runStep(AdapterEntry& adapter, const std::optional<Argv>& command, bool* ended) {
  if (ended != nullptr) *ended = false;
  if (cancelled(adapter)) return stopped(adapter);
  if (!command) return -1;
  const CommandRunner::Result r = runner_.run(*command, ports_.cancelEvent.get());
  switch (r.outcome) {
    case CommandRunner::Outcome::ended:
      if (ended != nullptr) *ended = true;
      return -1;  // the exit code is not looked at: the check below judges
    case CommandRunner::Outcome::cancelled: return stopped(adapter);
    case CommandRunner::Outcome::notStarted:
    case CommandRunner::Outcome::waitFailed: break;
  }
  setStatus(adapter, kMsgDeviceErrorTcpip);
  return kTcpipFailed;
}

std::optional<Argv> TcpipConfig::addressStep(AdapterEntry& adapter, const TcpipSettings& p, const std::string& name,
                                             const AdapterEntry& reading, bool known, int* result) {
  *result = -1;
  if (p.dhcpIp != 0) {
    if (!(known && reading.dhcp != 0)) return dhcpAddressCommand(name);
    if (!renewDhcp(adapter, true)) {
      if (cancelled(adapter)) {
        *result = stopped(adapter);
      } else {
        setStatus(adapter, kMsgLeaseFailed);
        *result = kTcpipFailed;
      }
    }
    return std::nullopt;
  }
  if (reading.dhcp != 0) {
    if (reading.ipAddress == 0u) {
      setStatus(adapter, kMsgResettingIp);
      releaseByCommand(name);
    } else {
      renewDhcp(adapter, false);
      setStatus(adapter, kMsgSettingTcpip);
    }
  }
  const bool inPlace = known && reading.dhcp == 0 && reading.ipAddress == p.ip && reading.gateway == p.gateway &&
                       reading.subnetMask == p.subnet;
  if (inPlace) return std::nullopt;
  return fixedAddressCommand(name, p.ip, p.subnet, p.gateway);
}

int TcpipConfig::dnsStep(AdapterEntry& adapter, const TcpipSettings& p, const std::string& name,
                         const AdapterEntry& reading, bool known) {
  std::optional<Argv> command;
  if (p.dhcpDns != 0) {
    if (!(known && reading.dnsAuto != 0)) command = dhcpDnsCommand(name);
  } else if (!(known && reading.dnsAuto == 0 && reading.dnsServer == p.dns1)) {
    command = fixedDnsCommand(name, p.dns1);
  }
  bool ended = false;
  const int rc = runStep(adapter, command, &ended);
  if (rc >= 0) return rc;
  if (ended && p.dhcpDns == 0 && p.dns2 != 0u) writeSecondDns(adapter, p);
  return -1;
}

// "NameServer" as the system writes it: "a.b.c.d,e.f.g.h" without a NUL. A key or value
// that cannot be written is left as it is: the first server is set either way.
void TcpipConfig::writeSecondDns(const AdapterEntry& adapter, const TcpipSettings& p) {
  using namespace platform;
  HKEY key = 0;
  if (ports_.registry.openKey(HKEY_LOCAL_MACHINE, tcpipInterfaceKey(adapterGuid(adapter.deviceName.get())),
                              KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
    return;
  }
  const std::string servers = ipv4DwordText(p.dns1) + "," + ipv4DwordText(p.dns2);
  ports_.registry.setValue(key, "NameServer", REG_SZ, reinterpret_cast<const uint8_t*>(servers.data()),
                           static_cast<uint32_t>(servers.size()));
  ports_.registry.closeKey(key);
}

void TcpipConfig::finishIpSupport(AdapterEntry& adapter) {
  if (adapter.wireless == 0 || ports_.exclusiveMode() || !ports_.ipSupport()) return;
  std::string line = ports_.text(kMsgIpSupportDone);
  const size_t at = line.find("%s");
  if (at != std::string::npos) line.replace(at, 2, adapter.ssid.get());
  ports_.status.setProfileLine(&adapter, line);
  setStatus(adapter, kMsgNotManaged);
}

int TcpipConfig::apply(AdapterEntry& adapter, const TcpipSettings& p) {
  setStatus(adapter, kMsgSettingTcpip);
  if (!ports_.exclusiveMode() && ports_.ipSupport()) {
    ports_.status.setProfileLine(&adapter, ports_.text(kMsgNotAvailable));
  }
  std::string name;
  if (readConnectionName(adapter, name) != NameRead::ok) {
    setStatus(adapter, kMsgDeviceErrorTcpip);
    return kTcpipNoConnectionName;
  }
  if (cancelled(adapter)) {
    adapter.tcpipInProgress = 0;
    return stopped(adapter);
  }
  AdapterEntry reading;
  reading.deviceName = adapter.deviceName.get();
  const bool known = ports_.readIpInfo(reading);

  int result = -1;
  std::optional<Argv> command = addressStep(adapter, p, name, reading, known, &result);
  if (result >= 0) return result;
  for (bool retrying = false;; retrying = true) {
    if (const int rc = runStep(adapter, command, nullptr); rc >= 0) return rc;
    if (!retrying) {
      if (const int rc = dnsStep(adapter, p, name, reading, known); rc >= 0) return rc;
    }
    if (cancelled(adapter)) return stopped(adapter);
    if (!ports_.readIpInfo(adapter)) {
      setStatus(adapter, kMsgNoIpInfo);
      return kTcpipFailed;
    }
    if (adapter.dhcp != 0) break;
    if (adapter.ipAddress == 0u) {
      if (adapter.constructAdhoc != 0) {
        // An ad hoc network of our own has no address to show yet: done, without the
        // IP support text.
        printer_.makeDefault(p.printer);
        return kTcpipDone;
      }
      setStatus(adapter, kMsgIpConflict);
      return kTcpipFailed;
    }
    if (adapter.ipAddress == p.ip && adapter.subnetMask == p.subnet && adapter.gateway == p.gateway) break;
    if (retrying) {
      setStatus(adapter, kMsgIllegalSetting);
      return kTcpipFailed;
    }
    setStatus(adapter, kMsgChangedRetrying);
    command = fixedAddressCommand(name, p.ip, p.subnet, p.gateway);
  }
  finishIpSupport(adapter);
  printer_.makeDefault(p.printer);
  return kTcpipDone;
}

// ---- DHCP and the other adapter's address

bool TcpipConfig::renewDhcp(AdapterEntry& adapter, bool renew) {
  using namespace platform;
  std::vector<IfRow> rows;
  if (ports_.ipHelper.getIfTable(rows) != ERROR_SUCCESS) return false;
  const std::string guid = adapterGuid(adapter.deviceName.get());
  if (guid.empty()) return false;
  const auto row = std::find_if(rows.begin(), rows.end(),
                                [&](const IfRow& r) { return r.name.find(guid) != std::string::npos; });
  if (row == rows.end()) return false;
  setStatus(adapter, kMsgReleasingDhcp);
  const uint32_t released = ports_.ipHelper.ipReleaseAddress(row->index);
  if (!renew) return false;
  setStatus(adapter, kMsgAcquiringLease);
  if (released != ERROR_SUCCESS) {
    ports_.clock.sleep(3000);
    ports_.ipHelper.ipReleaseAddress(row->index);
  }
  return ports_.ipHelper.ipRenewAddress(row->index) == ERROR_SUCCESS;
}

bool TcpipConfig::releaseByCommand(std::string_view connectionName) {
  return runner_.run(releaseCommand(connectionName)).outcome != CommandRunner::Outcome::notStarted;
}

bool TcpipConfig::resetToDhcp(AdapterEntry& adapter) {
  adapter.commandRunning = 1;
  std::string name;
  const NameRead read = readConnectionName(adapter, name);
  if (read != NameRead::ok) {
    if (read == NameRead::noKey) setStatus(adapter, kMsgDeviceErrorTcpip);
    adapter.commandRunning = 0;
    return false;
  }
  const bool started = runner_.run(dhcpAddressCommand(name)).outcome != CommandRunner::Outcome::notStarted;
  adapter.commandRunning = 0;
  return started;
}

}  // namespace qrv::netconfig
