#pragma once
// The wireless page (run-time class "QRV3Wireless", templates 103/196): the first step
// of the profile editor for a wireless adapter. It lists the networks the adapter can
// see (one row per network name, band and mode, with the strongest signal, and the
// stored profiles that would join it), lets the user pick one or type the settings by
// hand, checks the key, and writes the wireless half of the editor's record. Nothing is
// stored here: Next hands the record to the TCP/IP page, whose Complete saves it;
// Cancel drops it.
//
// User-interface thread only. The scan requests share the one driver channel. The key
// is a secret: it lives in the two password edits and the record only, and a trace
// names at most its length.
//
// Traces on the "editor" channel: the page opening, each scan (rows shown, or why
// none), Next with the settings it wrote, Cancel and the Inspector's command.

#include "common/message_catalogue.h"
#include "driver/driver_channel.h"
#include "driver/wireless_control.h"
#include "framework/resources.h"
#include "profiles/profile_checks.h"
#include "profiles/profile_list_entry.h"
#include "profiles/profile_record.h"
#include "profiles/registry_layout.h"
#include "ui/colour_scheme.h"
#include "ui/pages.h"
#include "ui/scan_table.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace qrv::ui {

class WirelessPage : public Page {
 public:
  // Control ids of the page's templates.
  static constexpr int kName = 1401;
  static constexpr int kDevice = 1403;
  static constexpr int kFilterAp = 1405;
  static constexpr int kFilterAdhoc = 1406;
  static constexpr int kFilterBoth = 1407;
  static constexpr int kRefresh = 1408;
  static constexpr int kList = 1409;
  static constexpr int kSsidLabel = 1411;
  static constexpr int kSsid = 1412;
  static constexpr int kBandLabel = 1413;
  static constexpr int kBand = 1414;
  static constexpr int kModeLabel = 1415;
  static constexpr int kMode = 1416;
  static constexpr int kChannelLabel = 1417;
  static constexpr int kChannel = 1418;
  static constexpr int kBuildAdhoc = 1419;
  static constexpr int kSwitching = 1420;
  static constexpr int kEnableKey = 1431;
  static constexpr int kAuthLabel = 1432;
  static constexpr int kAuth = 1433;
  static constexpr int kEncryptionLabel = 1434;
  static constexpr int kEncryption = 1435;
  static constexpr int kIndexLabel = 1436;
  static constexpr int kIndex = 1437;
  static constexpr int kKeyLabel = 1438;
  static constexpr int kKey = 1439;
  static constexpr int kConfirmLabel = 1440;
  static constexpr int kConfirm = 1441;
  static constexpr int kCancel = 1451;
  static constexpr int kNext = 1452;
  /// The command that opens the Wireless Inspector for the page's adapter.
  static constexpr int kInspectorCommand = 101;

  /// Byte limits: profile name, network name, key text.
  static constexpr size_t kNameBytes = profiles::kMaxNameBytes;
  static constexpr size_t kSsidBytes = profiles::kMaxSsidBytes;
  static constexpr size_t kKeyBytes = profiles::kMaxKeyBytes;
  /// How long a scan asked for by the user is given before its result is read.
  static constexpr uint32_t kScanWaitMs = 1500;

  /// Band values (80211mode, the same numbers as the driver's network type in use).
  static constexpr uint32_t kBandB = 1;
  static constexpr uint32_t kBandA = 2;
  static constexpr uint32_t kBandG = 3;

  /// How the page changes the shown page: `go(page, notification, fadeStyle)` shows
  /// `page` (null: the main page); `next(record, back)` opens the TCP/IP page for the
  /// record with `back` as its page to go back to.
  struct Navigation {
    std::function<void(Page* page, int notification, int fadeStyle)> go;
    std::function<void(profiles::ProfileRecord& record, Page* back)> next;
  };

  /// Everything referenced outlives the page.
  struct Context {
    framework::Application& app;
    const common::DialogTemplateTable& templates;
    const common::MessageCatalogue& catalogue;
    const ColourScheme& scheme;
    driver::DriverChannel& channel;
    /// The engine's wireless control (restarting a radio, the Inspector); may give null.
    std::function<driver::WirelessControl*()> wireless;
    /// After the Inspector closed: the engine brings the adapter back to its profile
    /// unless it is still on that network. May be empty.
    std::function<void(driver::AdapterEntry& adapter)> inspected;
    Navigation navigation;
  };

  explicit WirelessPage(Context context);

  /// Fills the page for the editor's `record`, the live `adapter` it is edited for and
  /// the profile list's `entries` (in list order, for the "Registered Profile" column);
  /// the record and adapter outlive the page's use of them. Then shows the page
  /// (drifting left) and lists the adapter's last scan without waiting.
  void open(profiles::ProfileRecord& record, driver::AdapterEntry& adapter,
            std::vector<profiles::ProfileListEntry> entries);

  /// The buttons' work, as the user gives it.
  void next();
  void cancel();
  /// Refresh (`filter` < 0 keeps the filter) or a filter button: a new scan, waited for.
  void rescan(int filter);
  /// A heading click: flips the column's direction and sorts by it.
  void sortBy(int column);
  /// Opens the Wireless Inspector for the page's adapter (modal).
  void inspect();

  /// Enter acts as Next; Escape as Cancel.
  void pressEnter() override { next(); }
  void pressEscape() override { cancel(); }

  int filter() const { return filter_; }
  bool scanAvailable() const { return scanAvailable_; }

 protected:
  std::unique_ptr<framework::Control> makeControl(const framework::ControlTemplate& t) override;
  std::optional<framework::ControlColours> onControlColour(framework::Control& control) override;
  bool paintsItself() const override { return true; }
  void onPaint(framework::Canvas& canvas) override;
  bool onCommand(uint16_t id, uint16_t code, framework::WindowHandle from) override;
  framework::LResult onMessage(uint32_t message, framework::WParam wParam, framework::LParam lParam) override;
  void OnInitialUpdate() override;

 private:
  /// A row of the scan list: the kept entry and its "Registered Profile" text.
  struct Row {
    ScanEntry entry;
    std::string registered;
  };
  /// The values "fill the settings" takes.
  struct Settings {
    std::string ssid;
    bool buildAdhoc = false;
    uint32_t mode = 1;  ///< 1 AP, 0 ad hoc
    uint32_t band = 0;
    uint32_t kHz = 0;
    bool privacy = false;
    uint32_t auth = 0;
    uint32_t encryption = 0;
    uint32_t keyIndex = 0;
  };

  void fillBandBox();
  void fillSettings(const Settings& s);
  void fillChannels(uint32_t band);
  void selectChannel(uint32_t channel);
  void fillModes(bool adhocOnly, uint32_t mode);
  void onModeChanged();
  void onAuthChanged();
  void onKeyCheckChanged();
  void onBuildAdhocChanged();
  void onBandChanged();
  void updateKeyControls();
  void enableKeyBoxes(bool on);
  bool switchingAllowed() const;
  void enableAfterScan();
  void enableAll(bool on);

  /// Scans and fills the list (the Refresh and open work).
  void scan(bool wait);
  /// The reply of the scan, or nothing after a failure (handled here).
  std::optional<std::vector<uint8_t>> requestScan(bool wait);
  void mergeRows(std::span<const uint8_t> reply);
  std::string registeredText(const ScanEntry& e) const;
  void showRows();
  void onRowSelected(int row);

  /// A message box of the page ("Quorvane (3.0107.0216.01)", exclamation).
  void tell(int message);
  bool checked(int id) const;
  void check(int id, bool on);
  void enable(int id, bool on);
  /// The selected item's value of a combo box, or `otherwise` when none is selected.
  uint32_t value(int id, uint32_t otherwise) const;
  /// Selects the item whose value is `v`; false (selection unchanged) when none has it.
  bool selectValue(int id, uint32_t v);

  Context context_;
  profiles::ProfileRecord* record_ = nullptr;
  driver::AdapterEntry* adapter_ = nullptr;
  std::vector<profiles::ProfileListEntry> entries_;
  int filter_ = 1;
  bool scanAvailable_ = true;
  std::vector<Row> rows_;
  std::array<bool, 7> directions_{};
  /// Set while the page selects a row itself, so that it does not count as the user's pick.
  bool selecting_ = false;
  uint32_t defaultBand_ = 0;
  uint32_t defaultKHz_ = 0;
  framework::ImageList listPictures_;
  framework::ImageList bandPictures_;
};

}  // namespace qrv::ui
