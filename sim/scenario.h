#pragma once
// A scenario: one simulated notebook as a scenario file describes it (see
// docs/scenario-format.md) and what happens to it over time. Plain data, filled by
// ScenarioParser; the simulated notebook is built from it.

#include "sim/scenario_seed.h"
#include "tomlread/addresses.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qrv::sim {

using tomlread::Ip;
using tomlread::Mac;

/// The machine's facts.
struct MachineSetup {
  bool admin = true;
  uint32_t locale = 0;  ///< 0: the process's own locale (1042 when it is Korean, else 1033)
  uint32_t osMajor = 5;
  std::string programPath = "C:\\Program Files\\Quorvane\\QRV3.exe";
  bool sessionNotifications = true;
  std::vector<std::string> displayDevices{"NVIDIA GeForce FX Go5200"};
  int32_t screenWidth = 1024;
  int32_t screenHeight = 768;
  std::string taskbarEdge = "bottom";  ///< bottom, top, left, right or none
  int32_t taskbarSize = 30;
  /// The taskbar hides itself: it lies beyond its edge but for 2 pixels on the screen.
  bool taskbarHidden = false;
  bool screenSaver = false;
};

/// The NdisQrv driver and its service.
struct DriverSetup {
  bool installed = true;
  bool started = true;
  std::string version = "3.02";
  uint32_t startMs = 800;
};

/// A set request that fails: the `nth` set (from 1) of `oid` on the adapter.
struct SetFault {
  uint32_t oid = 0;
  uint32_t nth = 1;
};

/// One network adapter.
struct AdapterSetup {
  std::string id;            ///< short name used by the timeline
  std::string guid;          ///< "{...}"
  std::string description;
  bool wireless = false;
  std::optional<uint32_t> medium;  ///< physical medium value; none: the query fails
  std::string pnpId;
  Mac mac{};
  std::string connectionName;
  uint32_t bands = 2;        ///< bit 0 a, bit 1 b, bit 2 g
  std::vector<uint32_t> networkTypes;  ///< overrides the list derived from `bands`
  bool wpa = true;
  bool present = true;       ///< false: arrives later through the timeline
  uint32_t ifIndex = 0;      ///< 0: assigned in order
  bool dhcp = true;
  Ip ip{};
  Ip mask{};
  Ip gateway{};
  std::vector<Ip> dns;       ///< fixed DNS servers (empty: from DHCP)
  std::string cable;         ///< wired: the segment plugged in at the start
  bool wzcManaged = false;   ///< wireless: the wireless service manages it
  std::optional<uint32_t> controlFlags;
  std::vector<std::string> wzcPreferred;  ///< the wireless service's preferred networks
  bool putBackAddress = false;  ///< the system restores the old address once after a change
  uint32_t notReady = 0;     ///< the first N requests answer "not ready"
  uint32_t frameWriteError = 0;  ///< frame writes fail with this error (0: they work)
  std::vector<SetFault> setFaults;
  bool radioOn = true;
};

/// One access point or ad hoc network in the air.
struct NetworkSetup {
  std::string ssid;
  Mac bssid{};
  uint32_t channel = 6;
  uint32_t networkType = 3;  ///< 1 DS (b), 2 OFDM5 (a), 3 OFDM24 (g)
  bool adhoc = false;
  uint32_t auth = 0;         ///< 0 open, 1 shared, 3 WPA, 4 WPA-PSK, 5 WPA-None
  uint32_t encryption = 1;   ///< encryption status value that fits: 1 none, 0 WEP, 4 TKIP, 6 AES
  std::vector<uint8_t> wepKey;
  int32_t rssi = -60;
  int32_t drift = 0;         ///< the signal wanders up to this many dBm around `rssi`
  uint32_t beaconPeriod = 100;
  bool inRange = true;
  std::string segment;       ///< the LAN behind it (gateway, DHCP), may be empty
};

/// A wired segment or the LAN behind a wireless network.
struct SegmentSetup {
  std::string name;
  Ip gateway{};
  Mac gatewayMac{};
  Ip mask{255, 255, 255, 0};
  bool dhcp = true;
  Ip dhcpPoolStart{};
  Ip dhcpServer{};
  std::vector<Ip> dns;
  std::vector<Ip> hosts;     ///< other hosts: they answer ARP and hold their addresses
  uint32_t trafficMs = 1500; ///< mean gap between background frames (0: none)
  uint32_t speedMbps = 100;
};

struct PrinterSetup {
  std::string name;
  bool connection = false;   ///< a printer connection rather than a local printer
  bool isDefault = false;
};

struct ServicesSetup {
  bool wzcInstalled = true;
  bool wzcRunning = true;
  uint32_t stopMs = 1500;
  uint32_t startMs = 1000;
  uint32_t wzcPollMs = 3000;  ///< how often the wireless service checks its interfaces
};

/// Durations of the simulated operations.
struct TimingSetup {
  uint32_t assocMs = 1200;
  uint32_t dhcpMs = 1500;
  uint32_t scanMs = 1000;
  uint32_t netshMs = 1200;
  uint32_t ipconfigMs = 800;
  uint32_t netMs = 400;
  uint32_t renewTimeoutMs = 8000;
  uint32_t putBackMs = 500;
  uint32_t arpReplyMs = 3;
  uint32_t backgroundScanMs = 60000;
  uint32_t driftMs = 5000;
};

struct BindingSetup {
  std::vector<std::string> order;  ///< adapter ids, TCP/IP binding order (rest follow)
  std::string lockHolder;          ///< another client holding the write lock at start
  uint32_t lockReleaseMs = 0;      ///< when that client lets go (0: never)
};

/// One change of the timeline; which fields matter depends on `action`.
struct TimelineEvent {
  uint64_t atMs = 0;
  std::string action;
  std::string adapter;
  std::string network;
  std::string segment;
  int32_t rssi = 0;
  bool on = true;
  uint32_t count = 0;
  std::string answer;
  std::string holder;
  uint32_t forMs = 0;
  std::string label;  ///< screenshot: the pictures' label
  // The window actions (isWindowAction): what a user does to the program's windows.
  std::optional<std::string> window;  ///< the window's exact title
  std::string windowClass;            ///< the window's class
  std::string page;                   ///< the run-time class of a page inside it
  uint32_t control = 0;               ///< a control's id
  std::string text;                   ///< type: what is typed
  bool append = false;                ///< type: after the present text
  std::optional<uint32_t> index;      ///< pick: the item or row number
  std::optional<std::string> item;    ///< pick: the item's text
  uint32_t command = 0;               ///< menu, tray_menu: the command id
  std::string button = "left";        ///< tray_click: left, double or right
  uint32_t line = 0;  ///< where it was given
};

struct Scenario {
  std::string source;  ///< file name (or "<default>") for messages
  uint64_t seed = 1;
  MachineSetup machine;
  DriverSetup driver;
  std::vector<AdapterSetup> adapters;
  std::vector<NetworkSetup> networks;
  std::vector<SegmentSetup> segments;
  std::vector<PrinterSetup> printers;
  ServicesSetup services;
  TimingSetup timing;
  BindingSetup binding;
  std::vector<TimelineEvent> timeline;
  StoredSetup stored;  ///< what the registry holds before the first start
};

}  // namespace qrv::sim
