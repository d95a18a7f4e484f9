#pragma once
// TCP/IP configuration of one adapter: putting a profile's address and DNS servers onto
// it with the system's commands (netsh, ipconfig), DHCP release and renewal through the
// IP helper, the second DNS server as a registry value, and the check that the settings
// took effect; the profile's printer becomes the default printer at the end. Discovery
// asks here whether an adapter's DNS servers are automatic.
//
// Every status change goes through the AdapterStatus port, as catalogue numbers (the
// kMsg constants below). Commands are argument vectors: the connection name is one
// argument whatever it holds. They are traced on the "command" channel (command_runner.h).
//
// Threads. Runs on the apply worker's or the IP-support worker's thread and blocks it
// while a command or a DHCP renewal runs. The monitor sets the driver channel's
// tcpipCancelEvent when the adapter loses its medium (or exclusive mode is turned off);
// a running address or DNS command is then terminated and the apply stops with 48.
// TcpipConfig keeps no state between calls.

#include "driver/adapter_status.h"
#include "netconfig/adapter_entry.h"
#include "netconfig/command_runner.h"
#include "netconfig/default_printer.h"
#include "netconfig/tcpip_settings.h"
#include "platform/clock.h"
#include "platform/command_process.h"
#include "platform/ip_helper.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "platform/sync.h"
#include "platform/trace.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qrv::netconfig {

/// The key of an interface's TCP/IP settings, by the adapter GUID in braces.
std::string tcpipInterfaceKey(std::string_view guid);
/// The key holding an adapter's connection name (value "Name"), by the GUID in braces.
std::string connectionKey(std::string_view guid);
/// The adapter GUID in braces of a driver device name ("\DEVICE\{GUID}": from the ninth
/// character on); empty when the name is shorter.
std::string adapterGuid(std::string_view deviceName);

/// True when the adapter's DNS servers are not fixed: its "NameServer" value is
/// missing or empty. False when the interface key cannot be opened with full access,
/// or the value holds more than the 64 bytes read.
bool dnsIsAutomatic(platform::Registry& registry, const AdapterEntry& adapter);

/// The connection name is read into a buffer of this many bytes.
inline constexpr uint32_t kConnectionNameBytes = 260;

/// Results of TcpipConfig::apply.
inline constexpr int kTcpipDone = 0;
inline constexpr int kTcpipNoConnectionName = 4;
inline constexpr int kTcpipFailed = 16;
inline constexpr int kTcpipStopped = 48;

/// Catalogue texts TcpipConfig leaves on an adapter.
inline constexpr int kMsgSettingTcpip = 14;     ///< "Setting TCP/IP..."
inline constexpr int kMsgDeviceErrorTcpip = 18; ///< "Device error(TCP/IP)"
inline constexpr int kMsgStopped = 28;          ///< "Stopped"
inline constexpr int kMsgReleasingDhcp = 38;    ///< "Releasing DHCP address"
inline constexpr int kMsgAcquiringLease = 39;   ///< "Acquiring DHCP Lease"
inline constexpr int kMsgLeaseFailed = 40;      ///< "Failed to acquire DHCP Lease"
inline constexpr int kMsgIpConflict = 43;       ///< "Static IP address is conflicted ..."
inline constexpr int kMsgIpSupportDone = 56;    ///< "IP Support is completed for \"%s\""
inline constexpr int kMsgNoIpInfo = 58;         ///< "Can't acquire ip information(Check the device)"
inline constexpr int kMsgChangedRetrying = 71;  ///< "Device setting is changed by O/S or other, retrying"
inline constexpr int kMsgNotAvailable = 78;     ///< "N/A"
inline constexpr int kMsgResettingIp = 82;      ///< "Resetting IP Address. (It takes some time)"
inline constexpr int kMsgIllegalSetting = 85;   ///< "Illegal TCP/IP Setting or Device error"
inline constexpr int kMsgNotManaged = 90;       ///< "Quorvane doens't manage the profile"

/// The argument vectors of the commands, with `name` the connection name as one argument.
std::vector<std::string> dhcpAddressCommand(std::string_view name);
std::vector<std::string> fixedAddressCommand(std::string_view name, uint32_t ip, uint32_t subnet, uint32_t gateway);
std::vector<std::string> dhcpDnsCommand(std::string_view name);
std::vector<std::string> fixedDnsCommand(std::string_view name, uint32_t dns1);
std::vector<std::string> releaseCommand(std::string_view name);

class TcpipConfig {
 public:
  /// What the configuration uses; all must outlive it.
  struct Ports {
    platform::Registry& registry;
    platform::IpHelper& ipHelper;
    platform::CommandProcesses& commands;
    platform::Spooler& spooler;
    platform::Clock& clock;
    platform::Trace& trace;
    driver::AdapterStatus& status;
    /// The driver channel's tcpipCancelEvent (auto-reset); null: never cancelled.
    std::shared_ptr<platform::Event> cancelEvent;
    /// Discovery's reading of an adapter's addresses (AdapterTable::readIpInfo): fills
    /// the entry's TCP/IP fields, false when the IP helper does not list the adapter.
    std::function<bool(AdapterEntry&)> readIpInfo;
    /// A catalogue text by number in the interface language.
    std::function<std::string(int)> text;
    /// The options ExclusiveMode and IpSupportMode as they are now.
    std::function<bool()> exclusiveMode;
    std::function<bool()> ipSupport;
  };
  explicit TcpipConfig(Ports ports);

  /// Puts `settings` onto `adapter` and checks them: kTcpipDone, kTcpipNoConnectionName,
  /// kTcpipFailed or kTcpipStopped, with the matching status text left on the adapter.
  /// The caller sets `tcpipInProgress` and resets the cancel event first.
  int apply(AdapterEntry& adapter, const TcpipSettings& settings);

  /// Releases the adapter's DHCP lease through the IP helper and, with `renew`, gets a
  /// new one: true when the renewal succeeded (always false without `renew`).
  bool renewDhcp(AdapterEntry& adapter, bool renew);
  /// Runs "ipconfig /release NAME" and waits for it without time limit; true when it
  /// could be started.
  bool releaseByCommand(std::string_view connectionName);
  /// Puts another adapter's address back to DHCP so that its fixed address is free;
  /// true when the command could be started. Marks the adapter `commandRunning` meanwhile.
  bool resetToDhcp(AdapterEntry& adapter);
  /// dnsIsAutomatic above, on this configuration's registry.
  bool dnsIsAutomatic(const AdapterEntry& adapter) const;

 private:
  enum class NameRead { ok, noKey, noValue };
  NameRead readConnectionName(const AdapterEntry& adapter, std::string& name) const;
  bool cancelled(const AdapterEntry& adapter);
  int stopped(AdapterEntry& adapter);
  /// Runs a due address or DNS command as the apply does: -1 to go on, else a result.
  int runStep(AdapterEntry& adapter, const std::optional<std::vector<std::string>>& command, bool* ended);
  std::optional<std::vector<std::string>> addressStep(AdapterEntry& adapter, const TcpipSettings& settings,
                                                      const std::string& name, const AdapterEntry& reading,
                                                      bool known, int* result);
  int dnsStep(AdapterEntry& adapter, const TcpipSettings& settings, const std::string& name,
              const AdapterEntry& reading, bool known);
  void writeSecondDns(const AdapterEntry& adapter, const TcpipSettings& settings);
  void finishIpSupport(AdapterEntry& adapter);
  void setStatus(AdapterEntry& adapter, int message) { ports_.status.setStatus(&adapter, message); }

  Ports ports_;
  CommandRunner runner_;
  DefaultPrinter printer_;
};

}  // namespace qrv::netconfig
