#pragma once
// The Wireless Inspector: a modal site survey for one wireless adapter. It shows the
// adapter's own link (media state, network name, BSSID, link speed) and every network
// the adapter's scans report, refreshed once a second, with mode, band, privacy, name,
// hardware address, channel, signal, beacon period and the vendor of the address. From
// it the user joins a listed network without encryption, or parks the adapter on a
// network that does not exist so that it keeps still while it scans.
//
// The adapter is marked `suspended` while the dialog is open, so the engine leaves it
// alone; runWirelessInspector sets the mark before the dialog and clears it after.
//
// Everything runs on the user-interface thread. The scan lock keeps the timer's update,
// a join and a reset apart; the driver requests share the one driver channel with the
// engine. The rows, their cells and their sorts live in ScanTable (window-free).
//
// Traces on the "inspector" channel: each row whose cells changed on a tick (as the
// list's row text), joins and parks, and the list's enable changes.

#include "common/message_catalogue.h"
#include "common/template_table.h"
#include "driver/adapter_entry.h"
#include "driver/driver_channel.h"
#include "driver/wireless_control.h"
#include "framework/form.h"
#include "framework/list_view.h"
#include "framework/resources.h"
#include "platform/sync.h"
#include "ui/colour_scheme.h"
#include "ui/scan_table.h"

#include <QImage>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace qrv::ui {

/// LVN_COLUMNCLICK: a click on a column heading (the system's number).
inline constexpr int kLvnColumnClick = -108;

/// The inspector's list: the framework's report list that also tells its parent of a
/// heading click (kLvnColumnClick with the column) and a double click on a row
/// (kNmDblClk with row and column).
class ScanListView : public framework::ListView {
 public:
  explicit ScanListView(framework::Application& app) : ListView(app) {}
  /// A click on column `column`'s heading as the user gives it.
  void clickHeading(int column);
  /// A double click on a cell as the user gives it: selects the row and tells the parent.
  void doubleClickCell(int row, int column);

 protected:
  QWidget* makeWidget(QWidget* parent) override;
};

class WirelessInspector : public framework::Dialog {
 public:
  /// Control ids of the templates.
  static constexpr int kDeviceLine = 1078;
  static constexpr int kMediaLine = 1079;
  static constexpr int kSsidLine = 1080;
  static constexpr int kBssidLine = 1081;
  static constexpr int kSpeedLine = 1082;
  static constexpr int kConnect = 1083;
  static constexpr int kDisconnect = 1084;
  static constexpr int kReset = 1088;
  static constexpr int kList = 1077;
  static constexpr uint32_t kRefreshTimer = 1;
  static constexpr uint32_t kRefreshMs = 1000;
  /// Ticks between the scan requests: a new scan is asked for on every eighth tick.
  static constexpr int kTicksPerScanRequest = 7;
  /// Characters of the description the device line shows.
  static constexpr size_t kDeviceLineChars = 50;

  /// What the inspector works with; everything outlives the dialog.
  struct Context {
    framework::Application& app;
    const common::MessageCatalogue& catalogue;
    const common::DialogTemplateTable& templates;
    const ColourScheme& scheme;
    driver::DriverChannel& channel;
    driver::WirelessControl& wireless;
  };

  explicit WirelessInspector(Context context);
  ~WirelessInspector() override;

  /// Before the dialog runs: keeps private copies of the adapter's device name and
  /// description and marks it `suspended`. The entry outlives the dialog.
  void setAdapter(driver::AdapterEntry& adapter);

  /// Connect and a double click: joins the selected row's network without encryption
  /// (mode of the entry, open authentication, encryption disabled, its name, then its
  /// BSSID), stopping at the first failed set. Nothing is reported.
  void join();
  /// Disconnect: parks the adapter on the virtual network.
  void park();
  /// Reset: forgets every row.
  void clearList();
  /// A heading click: flips the column's direction flag, sorts by it and remembers it.
  void sortBy(int column);

  const ScanTable& table() const { return table_; }
  int sortColumn() const { return sortColumn_; }
  bool directionFlag(int column) const { return flags_[static_cast<size_t>(column)]; }
  int scanRequests() const { return scanRequests_; }
  /// The scan lock, held while the list changes (tests hold it to see a tick skipped).
  platform::CriticalSection& scanLock() { return scanLock_; }

 protected:
  std::unique_ptr<framework::Control> makeControl(const framework::ControlTemplate& t) override;
  std::optional<framework::ControlColours> onControlColour(framework::Control& control) override;
  void onInitDialog() override;
  void onTimer(uint32_t id) override;
  bool onCommand(uint16_t id, uint16_t code, framework::WindowHandle from) override;
  framework::LResult onMessage(uint32_t message, framework::WParam wParam, framework::LParam lParam) override;
  bool paintsItself() const override { return true; }
  void onPaint(framework::Canvas& canvas) override;
  void onDestroy() override;

 private:
  /// One timer tick: the link lines, then the scan list.
  void refresh();
  /// The four link lines from the adapter's media state, name, BSSID and speed.
  void showLink();
  /// Puts the table's rows into the list (new rows appended); traces changed rows.
  void showRows();
  void sortList();
  void setLine(int id, const std::string& text);
  bool setDword(uint32_t oid, uint32_t value);
  ScanListView* list() const;

  Context context_;
  driver::AdapterEntry* adapter_ = nullptr;
  std::string deviceName_;
  std::string description_;
  platform::CriticalSection scanLock_;
  ScanTable table_;
  int sortColumn_ = -1;
  std::array<bool, ScanTable::kColumns> flags_{};
  int scanRequests_ = 0;
  framework::ImageList images_;
  QImage background_;
};

/// Runs the inspector for `adapter` modally over `owner` and returns when it ends (the
/// dialog's result). The adapter is `suspended` from before the dialog until after it.
int runWirelessInspector(const WirelessInspector::Context& context, driver::AdapterEntry& adapter,
                         framework::Window* owner);

}  // namespace qrv::ui
