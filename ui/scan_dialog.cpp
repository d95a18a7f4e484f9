#include "ui/scan_dialog.h"

#include "driver/ndis_oids.h"
#include "framework/application.h"
#include "platform/win_errors.h"
#include "ui/animated_static.h"
#include "ui/framed_background.h"
#include "ui/hover_button.h"
#include "ui/round_group_box.h"
#include "ui/vendor_table.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <cstdio>
#include <cstring>

namespace qrv::ui {

namespace {

using framework::ControlKind;

// Catalogue texts of the link lines.
constexpr int kMsgConnected = 75;
constexpr int kMsgDisconnected = 76;
constexpr int kMsgNotAvailable = 78;

// The image list's pictures, by index, and their size.
constexpr int kImageWidth = 65;
constexpr int kImageHeight = 17;
constexpr int kImageBitmaps[] = {159, 137, 138, 140, 141, 142, 143, 144, 145, 146, 147, 149, 150, 180, 182};

// The value lines: id and accent colour.
struct AccentLine {
  int id;
  Rgb accent;
};
constexpr AccentLine kAccentLines[] = {
    {WirelessInspector::kMediaLine, Rgb{0, 128, 64}},   {WirelessInspector::kDeviceLine, Rgb{64, 0, 128}},
    {WirelessInspector::kSsidLine, Rgb{255, 0, 128}},   {WirelessInspector::kBssidLine, Rgb{0, 128, 192}},
    {WirelessInspector::kSpeedLine, Rgb{255, 128, 0}},
};
constexpr int kValueFontSize = 12;
constexpr int kBold = 700;

// The value a join sets for open authentication and for encryption disabled.
constexpr uint32_t kAuthOpen = 0;

// The first `chars` characters of a UTF-8 text.
std::string firstChars(const std::string& text, size_t chars) {
  size_t at = 0;
  for (size_t n = 0; at < text.size() && n < chars; ++n) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text.substr(0, at);
}

uint32_t u32At(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}

std::string vendorOf(const std::array<uint8_t, 6>& mac) { return std::string(VendorTable::lookup(mac)); }

}  // namespace

// ---- ScanListView

QWidget* ScanListView::makeWidget(QWidget* parent) {
  QWidget* widget = ListView::makeWidget(parent);
  if (auto* tree = dynamic_cast<QTreeWidget*>(widget)) {
    tree->header()->setSectionsClickable(true);
    QObject::connect(tree->header(), &QHeaderView::sectionClicked, tree, [this](int column) { clickHeading(column); });
    QObject::connect(tree, &QTreeWidget::itemDoubleClicked, tree, [this, tree](QTreeWidgetItem* item, int column) {
      if (item != nullptr) doubleClickCell(tree->indexOfTopLevelItem(item), column);
    });
  }
  return widget;
}

void ScanListView::clickHeading(int column) {
  onUi([&] {
    if (!enabled() || column < 0 || column >= columnCount()) return;
    framework::Notification n;
    n.code = kLvnColumnClick;
    n.subItem = column;
    framework::sendNotify(*this, n);
  });
}

void ScanListView::doubleClickCell(int row, int column) {
  onUi([&] {
    if (!enabled() || row < 0 || row >= rowCount()) return;
    setSelection(row);
    framework::Notification n;
    n.code = framework::kNmDblClk;
    n.item = row;
    n.subItem = column;
    framework::sendNotify(*this, n);
  });
}

// ---- WirelessInspector

WirelessInspector::WirelessInspector(Context context)
    : Dialog(context.app, context.templates[common::TemplateSlot::inspector]),
      context_(context),
      scanLock_(context.app.clock(), "scan lock"),
      table_(vendorOf),
      images_(kImageWidth, kImageHeight) {}

WirelessInspector::~WirelessInspector() = default;

void WirelessInspector::setAdapter(driver::AdapterEntry& adapter) {
  adapter_ = &adapter;
  deviceName_ = adapter.deviceName.get();
  description_ = adapter.description.get();
  adapter.suspended = 1;
}

std::unique_ptr<framework::Control> WirelessInspector::makeControl(const framework::ControlTemplate& t) {
  switch (t.kind) {
    case ControlKind::Static:
      if (t.id >= kDeviceLine && t.id <= kSpeedLine) {
        return std::make_unique<AnimatedStatic>(app(), context_.scheme, context_.catalogue);
      }
      return Dialog::makeControl(t);
    case ControlKind::Group: return std::make_unique<RoundGroupBox>(app(), context_.scheme, context_.catalogue);
    case ControlKind::Button: return std::make_unique<HoverButton>(app());
    case ControlKind::List: return std::make_unique<ScanListView>(app());
    default: return Dialog::makeControl(t);
  }
}

std::optional<framework::ControlColours> WirelessInspector::onControlColour(framework::Control& control) {
  return schemeControlColours(control, context_.scheme);
}

ScanListView* WirelessInspector::list() const { return controlAs<ScanListView>(kList); }

void WirelessInspector::onInitDialog() {
  for (const AccentLine& line : kAccentLines) {
    if (auto* value = controlAs<AnimatedStatic>(line.id)) value->setFont(kValueFontSize, line.accent, kBold);
  }
  setLine(kDeviceLine, firstChars(description_, kDeviceLineChars));
  if (ScanListView* l = list()) {
    const QImage none;
    for (int id : kImageBitmaps) {
      const QImage bitmap = app().resources() != nullptr ? app().resources()->bitmap(id) : none;
      // A missing picture keeps its place so that the indexes stay right.
      images_.add(bitmap.isNull() ? QImage(kImageWidth, kImageHeight, QImage::Format_RGB32) : bitmap);
    }
    l->setImageList(&images_);
    for (int c = 0; c < ScanTable::kColumns; ++c) {
      l->insertColumn(c, ScanTable::columns()[static_cast<size_t>(c)].heading, ScanTable::columns()[static_cast<size_t>(c)].width);
    }
  }
  for (int id : {kConnect, kDisconnect}) {
    if (auto* button = control(id)) button->enable(false);
  }
  scanRequests_ = 0;
  background_ = paintFramedBackground(*this, context_.scheme);
  setTimer(kRefreshTimer, kRefreshMs);
}

void WirelessInspector::onPaint(framework::Canvas& canvas) { canvas.picture(0, 0, background_); }

void WirelessInspector::onTimer(uint32_t id) {
  if (id == kRefreshTimer) refresh();
}

void WirelessInspector::refresh() {
  if (adapter_ == nullptr || !scanLock_.tryEnter()) return;  // a join or reset holds the list
  adapter_->suspended = 1;
  const bool idle = adapter_->applying == 0;
  for (int id : {kConnect, kDisconnect}) {
    if (auto* button = control(id)) button->enable(idle);
  }
  showLink();

  uint32_t error = 0;
  const auto reply = context_.channel.queryOid(deviceName_, driver::kOid80211BssidList, &error);
  ScanListView* l = list();
  if (!reply) {
    if (error == platform::ERROR_DEVICE_NOT_CONNECTED && l != nullptr && l->enabled()) {
      l->enable(false);
      app().traceLine("inspector", "list disabled: the device is not connected");
    }
    scanLock_.leave();
    return;
  }
  if (l != nullptr && !l->enabled()) {
    l->enable(true);
    app().traceLine("inspector", "list enabled");
  }
  if (!table_.update(*reply)) {
    scanLock_.leave();
    return;
  }
  showRows();
  if (sortColumn_ >= 0) sortList();
  scanLock_.leave();

  if (++scanRequests_ > kTicksPerScanRequest) {
    scanRequests_ = 0;
    const uint8_t anything[4] = {};
    context_.channel.setOid(deviceName_, driver::kOid80211BssidListScan, anything, sizeof anything);
  }
}

void WirelessInspector::setLine(int id, const std::string& text) {
  if (auto* value = controlAs<AnimatedStatic>(id)) value->setText(text);
}

void WirelessInspector::showLink() {
  const std::string na = context_.catalogue.text(kMsgNotAvailable);
  const auto media = context_.channel.queryOid(deviceName_, driver::kOidGenMediaConnectStatus);
  if (!media || media->size() < 4) {
    for (int id : {kMediaLine, kSsidLine, kBssidLine, kSpeedLine}) setLine(id, na);
    return;
  }
  if (u32At(*media, 0) != 0) {
    setLine(kMediaLine, context_.catalogue.text(kMsgDisconnected));
    for (int id : {kSsidLine, kBssidLine, kSpeedLine}) setLine(id, na);
    return;
  }
  setLine(kMediaLine, context_.catalogue.text(kMsgConnected));

  const auto ssid = context_.channel.queryOid(deviceName_, driver::kOid80211Ssid);
  if (ssid && ssid->size() >= 4) {
    const size_t length = std::min<size_t>({u32At(*ssid, 0), 32, ssid->size() - 4});
    std::string name(reinterpret_cast<const char*>(ssid->data() + 4), length);
    setLine(kSsidLine, name.substr(0, name.find('\0')));
  } else {
    setLine(kSsidLine, na);
  }

  const auto bssid = context_.channel.queryOid(deviceName_, driver::kOid80211Bssid);
  if (bssid && bssid->size() >= 6) {
    std::array<uint8_t, 6> mac{};
    std::copy_n(bssid->begin(), 6, mac.begin());
    setLine(kBssidLine, macText(mac));
  } else {
    setLine(kBssidLine, na);
  }

  const auto speed = context_.channel.queryOid(deviceName_, driver::kOidGenLinkSpeed);
  if (speed && speed->size() >= 4) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f Mbps", u32At(*speed, 0) / 10000.0);
    setLine(kSpeedLine, text);
  } else {
    setLine(kSpeedLine, na);
  }
}

void WirelessInspector::showRows() {
  ScanListView* l = list();
  if (l == nullptr) return;
  for (size_t i = 0; i < table_.size(); ++i) {
    const uintptr_t key = table_.key(i);
    const std::vector<ScanCell> cells = table_.cells(table_.row(i));
    int row = l->findRow(key);
    const std::string before = row >= 0 ? l->rowText(row) : std::string();
    if (row < 0) row = l->insertRow(l->rowCount(), cells[0].text, cells[0].image, key);
    for (int c = 0; c < ScanTable::kColumns; ++c) {
      l->setCell(row, c, cells[static_cast<size_t>(c)].text, cells[static_cast<size_t>(c)].image);
    }
    const std::string after = l->rowText(row);
    if (after != before) app().traceLine("inspector", "row " + after);
  }
}

void WirelessInspector::sortBy(int column) {
  if (column < 0 || column >= ScanTable::kColumns) return;
  flags_[static_cast<size_t>(column)] = !flags_[static_cast<size_t>(column)];
  sortColumn_ = column;
  sortList();
}

void WirelessInspector::sortList() {
  ScanListView* l = list();
  if (l == nullptr || sortColumn_ < 0) return;
  const bool flag = flags_[static_cast<size_t>(sortColumn_)];
  l->sort([this, flag](uintptr_t a, uintptr_t b) {
    const ScanEntry* x = table_.find(a);
    const ScanEntry* y = table_.find(b);
    if (x == nullptr || y == nullptr) return 0;
    return table_.compare(sortColumn_, *x, *y, flag);
  });
}

bool WirelessInspector::setDword(uint32_t oid, uint32_t value) {
  uint8_t bytes[4];
  std::memcpy(bytes, &value, 4);
  return context_.channel.setOid(deviceName_, oid, bytes, 4);
}

void WirelessInspector::join() {
  platform::CriticalSectionLock hold(scanLock_);
  ScanListView* l = list();
  if (l == nullptr || l->selection() < 0) return;
  const ScanEntry* entry = table_.find(l->rowData(l->selection()));
  if (entry == nullptr) return;
  app().traceLine("inspector", "join \"" + std::string(entry->ssid()) + "\" " + macText(entry->macAddress()));
  if (!setDword(driver::kOid80211InfrastructureMode, entry->infrastructureMode())) return;
  if (!setDword(driver::kOid80211AuthenticationMode, kAuthOpen)) return;
  if (!setDword(driver::kOid80211EncryptionStatus, driver::kEncryptionDisabled)) return;
  const std::array<uint8_t, 36> ssid = entry->ssidStruct();
  if (!context_.channel.setOid(deviceName_, driver::kOid80211Ssid, ssid.data(), ssid.size())) return;
  const std::array<uint8_t, 6> mac = entry->macAddress();
  context_.channel.setOid(deviceName_, driver::kOid80211Bssid, mac.data(), mac.size());
}

void WirelessInspector::park() {
  if (adapter_ == nullptr) return;
  app().traceLine("inspector", "park");
  context_.wireless.parkOnVirtualNetwork(*adapter_);
}

void WirelessInspector::clearList() {
  platform::CriticalSectionLock hold(scanLock_);
  if (ScanListView* l = list()) l->deleteAllRows();
  table_.clear();
}

bool WirelessInspector::onCommand(uint16_t id, uint16_t code, framework::WindowHandle from) {
  if (code == framework::kBnClicked) {
    switch (id) {
      case kConnect: join(); return true;
      case kDisconnect: park(); return true;
      case kReset: clearList(); return true;
      default: break;
    }
  }
  return Dialog::onCommand(id, code, from);
}

framework::LResult WirelessInspector::onMessage(uint32_t message, framework::WParam wParam, framework::LParam lParam) {
  if (message == framework::kWmNotify && lParam != 0) {
    const auto& n = *reinterpret_cast<const framework::Notification*>(lParam);
    if (n.id == kList && n.code == kLvnColumnClick) {
      sortBy(n.subItem);
      return 0;
    }
    if (n.id == kList && n.code == framework::kNmDblClk) {
      join();
      return 0;
    }
  }
  return Dialog::onMessage(message, wParam, lParam);
}

void WirelessInspector::onDestroy() {
  // Clearing frees the rows; nothing in it can fail, so there is no failure path here.
  clearList();
  Dialog::onDestroy();
}

int runWirelessInspector(const WirelessInspector::Context& context, driver::AdapterEntry& adapter,
                         framework::Window* owner) {
  adapter.suspended = 1;
  WirelessInspector inspector(context);
  inspector.setAdapter(adapter);
  const int result = inspector.runModal(owner);
  adapter.suspended = 0;
  return result;
}

}  // namespace qrv::ui
