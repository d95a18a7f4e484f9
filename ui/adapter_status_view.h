#pragma once
// AdapterStatusView: what the main page shows of one adapter, computed without painting.
// It writes the page's value texts, which controls are shown, enabled and checked, the
// status icons and the signal gauge through a small surface the page implements, so the
// same logic runs on the real form and on a recording surface in tests. It also keeps
// the adapter's status text in step with what the page shows (management off, a lost
// network, a DHCP lease that came after all), through the engine's status helper.
//
// Threads: user-interface thread only (the page's controls belong to it).

#include "common/message_catalogue.h"
#include "common/program_options.h"
#include "engine/engine_state.h"
#include "netconfig/adapter_entry.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qrv::ui {

using netconfig::AdapterEntry;

/// The main page's control ids.
namespace page_id {
inline constexpr int kSchemeSpin = 1119;
inline constexpr int kProfileGroup = 1028;
inline constexpr int kProfileValue = 1024;
inline constexpr int kStatusValue = 1023;
inline constexpr int kDisconnect = 1102;
inline constexpr int kDisable = 1125;
inline constexpr int kActivate = 1035;
inline constexpr int kCancelProbe = 1037;
inline constexpr int kDeviceCombo = 1011;
inline constexpr int kPriorityValue = 1042;
inline constexpr int kHighestPriority = 1038;
inline constexpr int kConnectionValue = 1015;
inline constexpr int kLinkIcon = 1043;
inline constexpr int kSpeedValue = 1016;
inline constexpr int kIpValue = 1033;
inline constexpr int kAutoSwitchLabel = 1029;
inline constexpr int kAutoSwitchOn = 1150;
inline constexpr int kAutoSwitchOff = 1250;
inline constexpr int kSupportLabel = 1007;
inline constexpr int kSupportIcons = 1044;
inline constexpr int kAdhocNote = 1103;
inline constexpr int kWirelessGroup = 1027;
inline constexpr int kNetworkLabel = 1010;
inline constexpr int kModeIcon = 1019;
inline constexpr int kNetworkValue = 1018;
inline constexpr int kConnectionInfoLabel = 1025;
inline constexpr int kBandIcon = 1020;
inline constexpr int kChannelValue = 1026;
inline constexpr int kSignalLabel = 1014;
inline constexpr int kGauge = 1069;
inline constexpr int kList = 1039;
inline constexpr int kMoveUp = 1040;
inline constexpr int kMoveDown = 1041;
inline constexpr int kApply = 1031;
inline constexpr int kAdd = 1032;
inline constexpr int kEdit = 1001;
inline constexpr int kDelete = 1034;
inline constexpr int kIpQuestion = 1093;
inline constexpr int kIpYes = 1092;
inline constexpr int kIpNo = 1094;
inline constexpr int kPowerOff = 1089;
}  // namespace page_id

/// Indexes of the status icon strip (20 x 17 pictures).
namespace strip_icon {
inline constexpr int kAdhoc = 0;
inline constexpr int kAccessPoint = 1;
inline constexpr int kBandA = 2;
inline constexpr int kBandB = 3;
inline constexpr int kBandG = 4;
inline constexpr int kWpa = 5;
inline constexpr int kInformation = 6;
inline constexpr int kLinked = 7;
inline constexpr int kUnlinked = 8;
}  // namespace strip_icon

/// The status icons to draw: strip indexes, -1 for none.
struct StatusIcons {
  struct Placed {
    int icon;
    int x;  ///< pixels from the left edge of the supported-bands place
    bool operator==(const Placed&) const = default;
  };
  int link = strip_icon::kUnlinked;
  int mode = -1;
  int band = -1;
  std::vector<Placed> supported;
  bool operator==(const StatusIcons&) const = default;
  /// "link 7 mode 1 band 4 supported 3@0 4@23 5@51" (for traces and tests).
  std::string describe() const;
};

/// The page as the status logic changes it. The main page implements it over its form.
class StatusSurface {
 public:
  virtual ~StatusSurface() = default;
  virtual void setText(int id, std::string_view text) = 0;
  virtual std::string text(int id) const = 0;
  virtual void show(int id, bool shown) = 0;
  virtual void enable(int id, bool enabled) = 0;
  virtual void check(int id, bool checked) = 0;
  /// The icons of the four icon places (the places are filled with the scheme brush first).
  virtual void showIcons(const StatusIcons& icons) = 0;
  /// The gauge's fill width in pixels; -1 erases the gauge.
  virtual void showGauge(int fillWidth) = 0;
};

class AdapterStatusView {
 public:
  /// Gauge geometry: the frame, and the fill drawn 2 pixels in.
  static constexpr int kGaugeWidth = 165;
  static constexpr int kGaugeHeight = 13;
  static constexpr int kFillHeight = 9;
  static constexpr int kFillInset = 2;
  /// Distance between two supported-band icons, and the extra gap before the WPA icon.
  static constexpr int kBandStep = 23;
  static constexpr int kWpaGap = 5;
  /// How often a channel of 0 is read again before the line is left as it was.
  static constexpr int kChannelRereads = 2;

  struct Ports {
    const common::MessageCatalogue& catalogue;
    common::ProgramOptions& options;
    engine::EngineState& engine;
    StatusSurface& surface;
    /// AdapterTable::readIpInfo.
    std::function<bool(AdapterEntry&)> readIpInfo;
    /// Reads the adapter's configuration again (its frequency and channel).
    std::function<void(AdapterEntry&)> rereadChannel;
    /// Whether a row of the profile list is selected.
    std::function<bool()> rowSelected;
    /// The tray icon by resource number.
    std::function<void(int icon)> setTrayIcon;
    /// The connection status of a powered-off adapter.
    std::string powerOffText = "Power Off";
  };

  explicit AdapterStatusView(Ports ports) : ports_(std::move(ports)) {}

  /// The whole page for `adapter` (null: nothing).
  void showAdapterStatus(AdapterEntry* adapter);
  /// The address line.
  void showIpLine(AdapterEntry& a);
  /// The link speed line.
  void showLinkSpeed(AdapterEntry& a);
  /// The link, mode, band and supported-band icons.
  void drawStatusIcons(const AdapterEntry& a);
  /// Remembers `dBm` as the last signal; draws the gauge when `draw`; sets the tray's
  /// signal icon when `updateTray` (not for -1, where the tray keeps its picture).
  void drawSignal(int dBm, bool draw, bool updateTray);
  int lastSignal() const { return lastSignal_; }

  /// The pure parts, for the page's paint and for tests.
  static StatusIcons statusIcons(const AdapterEntry& a);
  static int gaugeFill(int dBm);
  static int trayIcon(int dBm);
  /// "%d Ch [%.3f GHz]" of a channel and a frequency in kHz.
  static std::string channelText(uint32_t channel, uint32_t frequencyKHz);

 private:
  std::string text(int n) const { return ports_.catalogue.text(n); }
  bool management() const { return ports_.options.exclusiveMode.load() != 0; }
  bool isCurrent(const AdapterEntry& a) const { return ports_.engine.currentAdapter.load() == &a; }
  void showConnection(AdapterEntry& a);
  void showWireless(AdapterEntry& a);
  void showWired(const AdapterEntry& a);
  void showChannelLine(AdapterEntry& a);
  void enableRowButtons();
  void showAll(std::initializer_list<int> ids, bool shown);

  Ports ports_;
  int lastSignal_ = -1;
};

}  // namespace qrv::ui
