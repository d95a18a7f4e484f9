#include "ui/wireless_page.h"

#include "driver/bssid_list.h"
#include "driver/driver_request.h"
#include "driver/ndis_oids.h"
#include "framework/application.h"
#include "framework/canvas.h"
#include "framework/combo_box.h"
#include "framework/control.h"
#include "framework/message_box.h"
#include "framework/messages.h"
#include "platform/utf8.h"
#include "platform/win_errors.h"
#include "profiles/profile_checks.h"
#include "ui/hover_button.h"
#include "ui/round_group_box.h"
#include "ui/scan_dialog.h"
#include "ui/system_tray.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace qrv::ui {

using framework::CheckButton;
using framework::ComboBox;
using framework::ControlKind;

namespace {
// Catalogue numbers of the page's texts.
constexpr int kMsgEnterSsid = 5;
constexpr int kMsgBadKey = 19;
constexpr int kMsgDeviceRemoved = 20;
constexpr int kMsgRssi = 23;
constexpr int kMsgNetworkName = 30;
constexpr int kMsgRegistered = 31;
constexpr int kMsgChannel = 32;
constexpr int kMsgAuto = 33;
constexpr int kMsgDontUse = 34;
constexpr int kMsgOpen = 35;
constexpr int kMsgShared = 36;
constexpr int kMsgKeysDiffer = 83;
constexpr int kMsgDeviceNotConnect = 105;

// The scan list's pictures (65 x 17, the Inspector's set and indexes) and the band
// box's (the left 20 x 17 of the band pictures).
constexpr int kListBitmaps[] = {159, 137, 138, 140, 141, 142, 143, 144, 145, 146, 147, 149, 150};
constexpr int kListWidth = 65;
constexpr int kListHeight = 17;
constexpr int kBandWidth = 20;
constexpr int kBitmapBandA = 142;
constexpr int kBitmapBandB = 141;
constexpr int kBitmapBandG = 143;

// Supported-band bits of an adapter entry.
constexpr uint32_t kBitA = 1;
constexpr uint32_t kBitB = 2;
constexpr uint32_t kBitG = 4;

// Default frequencies of a new profile by band.
constexpr uint32_t kDefaultKHzA = 5280000;
// By `channelOf` this is channel (2462000 - 2407000) / 5000 = 11, and the 802.11a default above is
// (5280000 - 5000000) / 5000 = 56.
constexpr uint32_t kDefaultKHzBG = 2462000;

constexpr int kDefaultChannelBG = 11;

// Combo values.
constexpr uint32_t kModeAp = 1;
constexpr uint32_t kModeAdhoc = 0;
using profiles::kAuthOpen;
constexpr uint32_t kAuthShared = 1;
using profiles::kEncryptionNone;
using profiles::kEncryptionWep;
constexpr uint32_t kIndexAuto = profiles::kKeyIndexAuto;

// Filters: access points only, ad hoc networks only, both.
constexpr int kShowAp = 1;
constexpr int kShowAdhoc = 2;
constexpr int kShowBoth = 0;

// Scan-list columns.
enum Column { kColMode, kColPrivacy, kColBand, kColName, kColRegistered, kColRssi, kColChannel, kColumns };

constexpr int kDriftLeft = 6;
constexpr int kDriftRight = 5;

// Case-insensitive comparison of two network names (ASCII letters fold).
int compareNames(std::string_view a, std::string_view b) {
  // The common length is compared first, and only a tie there lets the shorter name go first:
  // "Net" comes before "net2", while "NET" and "net" are equal.
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const int x = std::tolower(static_cast<unsigned char>(a[i]));
    const int y = std::tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Callers widen to 64 bits before subtracting, so unsigned fields give a true negative: 0 - 1
// yields -1 here instead of wrapping to a large positive number.
int sign(int64_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// The band picture of a network type: "a" for OFDM5, "g" for OFDM24, "b" otherwise.
int bandImage(uint32_t networkType) {
  if (networkType == WirelessPage::kBandA) return kImageBandA;
  if (networkType == WirelessPage::kBandG) return kImageBandG;
  return kImageBandB;
}

// The place of a network type in the band sort: a, b, g.
int bandPlace(uint32_t networkType) {
  if (networkType == WirelessPage::kBandA) return 0;
  if (networkType == WirelessPage::kBandG) return 2;
  return 1;
}
}  // namespace

// The base class is initialised before any member, so it reads `context` while it is still whole;
// the move into `context_` comes after.
WirelessPage::WirelessPage(Context context)
    : Page(context.app, context.templates, kWirelessPage),
      context_(std::move(context)),
      listPictures_(kListWidth, kListHeight),
      bandPictures_(kBandWidth, kListHeight) {}

// The list has to be a `ScanListView`: the page looks it up by that type, and it is the one that
// reports the heading clicks `onMessage` sorts by. Kinds not named here are left to the base page.
std::unique_ptr<framework::Control> WirelessPage::makeControl(const framework::ControlTemplate& t) {
  if (t.kind == ControlKind::Group) return std::make_unique<RoundGroupBox>(app(), context_.scheme, context_.catalogue);
  if (t.kind == ControlKind::Button) return std::make_unique<HoverButton>(app());
  if (t.kind == ControlKind::List) return std::make_unique<ScanListView>(app());
  return Page::makeControl(t);
}

std::optional<framework::ControlColours> WirelessPage::onControlColour(framework::Control& control) {
  return schemeControlColours(control, context_.scheme);
}

void WirelessPage::onPaint(framework::Canvas& canvas) {
  const framework::Rect r = rect();
  canvas.fill(framework::Rect{0, 0, r.width(), r.height()}, context_.scheme.brush());
}

void WirelessPage::OnInitialUpdate() {
  const framework::ResourceTable* resources = app().resources();
  for (int id : kListBitmaps) {
    const QImage bitmap = resources != nullptr ? resources->bitmap(id) : QImage();
    // A missing picture keeps its place so that the indexes stay right.
    listPictures_.add(bitmap.isNull() ? QImage(kListWidth, kListHeight, QImage::Format_RGB32) : bitmap);
  }
  for (int id : {kBitmapBandA, kBitmapBandB, kBitmapBandG}) {
    const QImage bitmap = resources != nullptr ? resources->bitmap(id) : QImage();
    bandPictures_.add(bitmap.isNull() ? QImage(kBandWidth, kListHeight, QImage::Format_RGB32)
                                      : bitmap.copy(0, 0, kBandWidth, kListHeight));
  }
  if (auto* box = controlAs<ComboBox>(kBand)) box->setImageList(&bandPictures_);
  if (auto* name = controlAs<framework::Edit>(kName)) name->setLimit(static_cast<int>(kNameBytes));
  if (auto* ssid = controlAs<framework::Edit>(kSsid)) ssid->setLimit(static_cast<int>(kSsidBytes));
  for (int id : {kKey, kConfirm}) {
    if (auto* e = controlAs<framework::Edit>(id)) e->setLimit(static_cast<int>(kSsidBytes));
  }
  if (auto* list = controlAs<ScanListView>(kList)) {
    list->setImageList(&listPictures_);
    const common::MessageCatalogue& c = context_.catalogue;
    const std::pair<std::string, int> columns[kColumns] = {
        {"", 24}, {"", 22}, {"", 22}, {c.text(kMsgNetworkName), 165}, {c.text(kMsgRegistered), 160},
        {c.text(kMsgRssi), 65}, {c.text(kMsgChannel), 40}};
    for (int i = 0; i < kColumns; ++i) {
      list->insertColumn(i, columns[i].first, columns[i].second,
                         i == kColChannel ? framework::Align::Centre : framework::Align::Left);
    }
  }
}

// ---- Small helpers

bool WirelessPage::checked(int id) const {
  auto* b = controlAs<CheckButton>(id);
  return b != nullptr && b->checked();
}

void WirelessPage::check(int id, bool on) {
  if (auto* b = controlAs<CheckButton>(id)) b->setChecked(on);
}

void WirelessPage::enable(int id, bool on) {
  if (auto* c = control(id)) c->enable(on);
}

// A missing box and a box with nothing selected both give `otherwise`, so a caller can pass the
// value it wants to keep.
uint32_t WirelessPage::value(int id, uint32_t otherwise) const {
  auto* box = controlAs<ComboBox>(id);
  if (box == nullptr || box->selection() < 0) return otherwise;
  return static_cast<uint32_t>(box->itemData(box->selection()));
}

// Finds an item by its data, not its text. When no item has the value the selection is left alone
// and false is returned, which callers use to choose their own fallback.
bool WirelessPage::selectValue(int id, uint32_t v) {
  auto* box = controlAs<ComboBox>(id);
  if (box == nullptr) return false;
  for (int i = 0; i < box->count(); ++i) {
    if (box->itemData(i) == v) return box->setSelection(i);
  }
  return false;
}

void WirelessPage::tell(int message) {
  app().messageBoxes().show(handle(), context_.catalogue.text(message), kErrorCaption,
                            framework::kMbOk | framework::kMbIconExclamation);
}

// ---- Open

void WirelessPage::open(profiles::ProfileRecord& record, driver::AdapterEntry& adapter,
                        std::vector<profiles::ProfileListEntry> entries) {
  // The record and the adapter are kept as pointers and must stay alive while the page works on
  // them; the list entries are the page's own copy.
  record_ = &record;
  adapter_ = &adapter;
  entries_ = std::move(entries);
  filter_ = kShowAp;
  // A device found missing during an earlier profile must not keep the scan controls off for this
  // one.
  scanAvailable_ = true;
  if (auto* device = control(kDevice)) device->setText(adapter.description.get());
  if (auto* name = control(kName)) name->setText(platform::cutUtf8(record.name, kNameBytes));
  for (int id : {kFilterAp, kFilterAdhoc, kFilterBoth, kRefresh, kList}) enable(id, true);
  check(kSwitching, record.autoSwitch != 0);
  check(kFilterAdhoc, false);
  check(kFilterBoth, false);
  check(kFilterAp, true);
  // Has to run before the settings are put together, because it also works out `defaultBand_` and
  // `defaultKHz_` for a new profile.
  fillBandBox();
  // Filled before `fillSettings`, which can only select an index that is already in the box.
  if (auto* box = controlAs<ComboBox>(kIndex)) {
    box->clear();
    box->addItem(context_.catalogue.text(kMsgAuto), kIndexAuto);
    for (uint32_t i = 1; i <= 4; ++i) box->addItem(std::to_string(i), i);
  }
  for (int id : {kKey, kConfirm}) {
    if (auto* c = control(id)) c->setText("");
  }
  netconfig::AdapterEntry& w = record.wireless;
  const bool isNew = (record.editMode & profiles::kEditNew) != 0;
  Settings s;
  // A new profile starts from open authentication, no encryption and key index 1, and any key left
  // in the record is cleared. Band and frequency come from what the adapter supports.
  if (isNew) {
    w.authMode = 0;
    w.encryption = 0;
    w.keyIndex = 1;
    w.keyData.clear();
    s.band = defaultBand_;
    s.kHz = defaultKHz_;
    s.keyIndex = 1;
  } else {
    const std::string key = w.keyData.get();
    // The stored key is shown in both boxes, so an unchanged key passes the comparison in `next`.
    // With privacy off the boxes stay empty.
    if (w.privacy == 1 && !key.empty()) {
      for (int id : {kKey, kConfirm}) {
        if (auto* c = control(id)) c->setText(key);
      }
    }
    s.ssid = w.ssid.get();
    s.buildAdhoc = w.constructAdhoc != 0;
    s.mode = w.adHoc == 0 ? kModeAp : kModeAdhoc;
    s.band = w.networkType;
    s.kHz = w.frequencyKHz;
    s.privacy = w.privacy == 1;
    s.auth = w.authMode;
    s.encryption = w.encryption;
    s.keyIndex = w.keyIndex;
  }
  fillSettings(s);
  refreshControlColours();
  app().traceLine("editor", "wireless page for \"" + record.name + "\"" + (isNew ? " (new)" : "") + " on " +
                                adapter.description.get());
  if (context_.navigation.go) context_.navigation.go(this, 0, kDriftLeft);
  // No wait here: opening the page asks for a scan and reads the driver's list straight away, so
  // it does not sleep for `kScanWaitMs` as a refresh does.
  scan(false);
}

void WirelessPage::fillBandBox() {
  auto* box = controlAs<ComboBox>(kBand);
  if (box == nullptr || adapter_ == nullptr) return;
  box->clear();
  const uint32_t bands = adapter_->supportedBands;
  // Both defaults stay 0 if the adapter reports none of the three bands. With bits 1 and 4 set,
  // for example, the box gets a and g, and a new profile starts on g at 2462000 kHz.
  defaultBand_ = 0;
  defaultKHz_ = 0;
  struct Item {
    uint32_t bit;
    const char* text;
    uint32_t band;
    int picture;
    uint32_t kHz;
  };
  const Item items[] = {{kBitA, "802.11a", kBandA, 0, kDefaultKHzA},
                        {kBitB, "802.11b", kBandB, 1, kDefaultKHzBG},
                        {kBitG, "802.11g", kBandG, 2, kDefaultKHzBG}};
  for (const Item& item : items) {
    if ((bands & item.bit) == 0) continue;
    box->addItem(item.text, item.band, item.picture);
    // The last band inserted is a new profile's.
    defaultBand_ = item.band;
    defaultKHz_ = item.kHz;
  }
}

// ---- The settings and their enabling rules

bool WirelessPage::switchingAllowed() const {
  // Reads the check box itself, so callers must set `kBuildAdhoc` before they ask.
  return adapter_ != nullptr && adapter_->builtIn != 0 && !checked(kBuildAdhoc);
}

void WirelessPage::fillSettings(const Settings& s) {
  if (auto* ssid = control(kSsid)) ssid->setText(platform::cutUtf8(s.ssid, kSsidBytes));
  selectValue(kIndex, s.keyIndex);
  check(kBuildAdhoc, s.buildAdhoc);
  enable(kSwitching, switchingAllowed());
  if (!selectValue(kBand, s.band)) {
    if (auto* box = controlAs<ComboBox>(kBand)) box->setSelection(-1);
  }
  fillChannels(s.band);
  selectChannel(profiles::channelOf(s.kHz));
  fillModes(s.buildAdhoc, s.mode);  // refills the authentication box and what follows it
  if (s.privacy) {
    check(kEnableKey, true);
    selectValue(kAuth, s.auth);
    enable(kIndex, s.encryption != 0);
    enable(kKey, s.encryption != 0 && s.keyIndex != 0);
    enable(kConfirm, s.encryption != 0 && s.keyIndex != 0);
    selectValue(kEncryption, s.encryption);
  } else {
    check(kEnableKey, false);
  }
  enableKeyBoxes(s.privacy);
  updateKeyControls();
}

void WirelessPage::fillChannels(uint32_t band) {
  auto* box = controlAs<ComboBox>(kChannel);
  if (box == nullptr) return;
  box->clear();
  for (uint32_t c : profiles::channelsOfBand(band)) box->addItem(std::to_string(c), c);
  box->setSelection(band == kBandA ? 0 : kDefaultChannelBG - 1);
}

// For example, channel 165 on band a is not in `kChannelsA`, so it is inserted and selected. The
// extra item lasts until `fillChannels` next clears the box.
void WirelessPage::selectChannel(uint32_t channel) {
  if (selectValue(kChannel, channel)) return;
  // A channel the band's list lacks is kept at the top.
  if (auto* box = controlAs<ComboBox>(kChannel)) {
    box->insertItem(0, std::to_string(channel), channel);
    box->setSelection(0);
  }
}

// With `adhocOnly` the access point entry is left out, so asking for that mode selects the first
// entry, "Adhoc". Ends by refilling authentication and encryption, so callers select those two
// afterwards.
void WirelessPage::fillModes(bool adhocOnly, uint32_t mode) {
  auto* box = controlAs<ComboBox>(kMode);
  if (box == nullptr) return;
  box->clear();
  if (!adhocOnly) box->addItem("AP", kModeAp);
  box->addItem("Adhoc", kModeAdhoc);
  if (!selectValue(kMode, mode)) box->setSelection(0);
  onModeChanged();
}

// Goes back to open authentication and, through `onAuthChanged`, to no encryption, whatever was
// chosen before.
void WirelessPage::onModeChanged() {
  if (auto* box = controlAs<ComboBox>(kAuth)) {
    box->clear();
    box->addItem(context_.catalogue.text(kMsgOpen), kAuthOpen);
    box->addItem(context_.catalogue.text(kMsgShared), kAuthShared);
    box->setSelection(0);
  }
  onAuthChanged();
}

void WirelessPage::onAuthChanged() {
  if (auto* box = controlAs<ComboBox>(kEncryption)) {
    box->clear();
    box->addItem(context_.catalogue.text(kMsgDontUse), kEncryptionNone);
    box->addItem("WEP", kEncryptionWep);
    box->setSelection(0);
  }
  updateKeyControls();
}

// The channel goes back to the default of the new band, since the numbers of the two bands do not
// overlap.
void WirelessPage::onBandChanged() {
  const uint32_t band = value(kBand, 0);
  fillChannels(band);
}

void WirelessPage::enableKeyBoxes(bool on) {
  for (int id : {kAuth, kAuthLabel, kEncryption, kEncryptionLabel, kIndexLabel, kKeyLabel, kConfirmLabel}) {
    enable(id, on);
  }
}

void WirelessPage::updateKeyControls() {
  if (!checked(kEnableKey)) {
    for (int id : {kIndex, kIndexLabel, kKey, kKeyLabel, kConfirm, kConfirmLabel}) enable(id, false);
    return;
  }
  const bool open = value(kAuth, kAuthOpen) == kAuthOpen;
  const bool none = value(kEncryption, kEncryptionNone) == kEncryptionNone;
  const bool indexOn = !(open && none);
  const bool keyOn = profiles::keyIsEntered(1, value(kAuth, kAuthOpen), value(kEncryption, kEncryptionNone),
                                           value(kIndex, kIndexAuto));
  enable(kIndex, indexOn);
  enable(kIndexLabel, indexOn);
  for (int id : {kKey, kKeyLabel, kConfirm, kConfirmLabel}) enable(id, keyOn);
}

void WirelessPage::onKeyCheckChanged() {
  const bool on = checked(kEnableKey);
  for (int id : {kAuth, kAuthLabel, kEncryption, kEncryptionLabel}) enable(id, on);
  updateKeyControls();
}

// Building an ad hoc network rules out switching, so that box follows the check mark. The mode
// list is rebuilt with ad hoc alone, or with both modes and the access point selected.
void WirelessPage::onBuildAdhocChanged() {
  const bool on = checked(kBuildAdhoc);
  enable(kSwitching, switchingAllowed());
  // Either way "Open" is selected again and the encryption box refilled.
  fillModes(on, on ? kModeAdhoc : kModeAp);
}

// Every control of the page but the hidden channel box (on), or all of them (off).
void WirelessPage::enableAll(bool on) {
  for (framework::Control* c : controls()) {
    if (c->id() != kChannel && c->id() != kChannelLabel) c->enable(on);
  }
}

// `enableAll` turns on more than the settings allow, so the key and switching rules are applied
// again after it. The scan controls stay off once a scan has found the device missing, until
// `open` is called again.
void WirelessPage::enableAfterScan() {
  enableAll(true);
  for (int id : {kFilterAp, kFilterAdhoc, kFilterBoth, kRefresh, kList}) enable(id, scanAvailable_);
  onKeyCheckChanged();
  enable(kSwitching, switchingAllowed());
  setFocus();
}

// ---- Scan list

std::optional<std::vector<uint8_t>> WirelessPage::requestScan(bool wait) {
  const std::string device = adapter_->deviceName.get();
  uint32_t error = 0;
  // The scan request's value is not read by the driver; a word of 0 is sent.
  uint8_t payload[8] = {};
  // The driver channel expects the object identifier in front of the data: four bytes of it, then
  // the zero word.
  const uint32_t oid = driver::kOid80211BssidListScan;
  std::memcpy(payload, &oid, sizeof oid);
  bool ok = context_.channel.request(device, driver::kSetOid, payload, sizeof payload, &error).has_value();
  std::optional<std::vector<uint8_t>> reply;
  if (ok) {
    // Sleeps on the calling thread between asking for the scan and reading the list, so that the
    // driver has time to gather networks.
    if (wait) app().clock().sleep(kScanWaitMs);
    reply = context_.channel.queryOid(device, driver::kOid80211BssidList, &error);
    ok = reply.has_value();
  }
  if (!ok) {
    app().traceLine("editor", "scan failed (error " + std::to_string(error) + ")");
    // Only this error switches the scan controls off for good. After any other failure the user
    // can simply try again.
    if (error == platform::ERROR_DEVICE_NOT_CONNECTED) {
      scanAvailable_ = false;
      if (auto* line = control(kDevice)) line->setText(context_.catalogue.text(kMsgDeviceNotConnect));
      tell(kMsgDeviceRemoved);
    }
    return std::nullopt;
  }
  return reply;
}

void WirelessPage::scan(bool wait) {
  auto* list = controlAs<ScanListView>(kList);
  if (list == nullptr || adapter_ == nullptr) return;
  // Redrawing is off while the list is rebuilt, so every way out from here on must turn it back
  // on.
  list->setRedraw(false);
  list->deleteAllRows();
  // Emptied together with the list, whose row data would otherwise point at entries that are gone.
  rows_.clear();
  const auto reply = requestScan(wait);
  if (!reply) {
    list->setRedraw(true);
    return;
  }
  uint32_t count = 0;
  // The reply begins with the number of networks. One too short to hold it counts as zero
  // networks.
  if (reply->size() >= 4) std::memcpy(&count, reply->data(), 4);
  if (count == 0) {
    app().traceLine("editor", "scan: no networks; the radio is restarted");
    if (driver::WirelessControl* w = context_.wireless ? context_.wireless() : nullptr) w->restartRadio(*adapter_);
    list->setRedraw(true);
    return;
  }
  // Checks the claimed count against the bytes received before `mergeRows` walks the items.
  // Dividing the size avoids the overflow that multiplying a huge count could cause, and the
  // subtraction cannot wrap because a count above zero means at least four bytes arrived.
  if ((reply->size() - 4) / driver::BssidList::kMinBytesPerItem < count) {
    app().traceLine("editor", "scan: a list shorter than it claims is ignored");
    list->setRedraw(true);
    return;
  }
  mergeRows(*reply);
  showRows();
  list->setRedraw(true);
  // Reached only when the scan listed at least one network; the earlier exits leave both fields as
  // they were.
  adapter_->powerSaving = 0;
  adapter_->lostTick = 0;
}

void WirelessPage::mergeRows(std::span<const uint8_t> reply) {
  std::vector<ScanEntry> entries;
  for (const auto item : driver::BssidList::items(reply)) entries.emplace_back(item);
  std::vector<bool> merged(entries.size(), false);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (merged[i]) continue;
    const ScanEntry& e = entries[i];
    const uint32_t mode = e.infrastructureMode();
    // Mode 0 is ad hoc and mode 1 an access point. An entry with any other mode passes every
    // filter.
    if ((mode == 0 && filter_ == kShowAp) || (mode == 1 && filter_ == kShowAdhoc)) continue;
    // Networks that hide their name get no row, as there would be no name to put into the profile.
    if (e.ssidLength() == 0) continue;
    // Access points of one network (name, band and mode) make one row with the
    // strongest signal among them.
    ScanEntry kept = e;
    // Only later entries need checking, because a match further up would already have marked this
    // one as merged. Given "home" on g at -70, -50 and -60, the first entry makes the row and -50
    // is kept.
    for (size_t j = i + 1; j < entries.size(); ++j) {
      const ScanEntry& other = entries[j];
      if (merged[j] || other.ssid() != e.ssid() || other.networkTypeInUse() != e.networkTypeInUse() ||
          other.infrastructureMode() != mode) {
        continue;
      }
      merged[j] = true;
      // The whole entry is replaced, so channel and privacy also come from the strongest station.
      // On equal signals the earlier one stays.
      if (other.rssi() > kept.rssi()) kept = other;
    }
    rows_.push_back(Row{kept, registeredText(kept)});
  }
  // Sorting ignores case but merging does not: "Home" and "home" remain two rows next to each
  // other, in the order of the reply.
  std::stable_sort(rows_.begin(), rows_.end(),
                   [](const Row& a, const Row& b) { return compareNames(a.entry.ssid(), b.entry.ssid()) < 0; });
}

std::string WirelessPage::registeredText(const ScanEntry& e) const {
  std::string text;
  const uint32_t mode = e.infrastructureMode();
  for (const auto& p : entries_) {
    if (p.unordered != 0) continue;  // builds its own ad hoc network
    if (e.ssid().substr(0, p.ssid.size()) != p.ssid) continue;
    if (p.bandOrIp != e.networkTypeInUse()) continue;
    // The profile's field is set for ad hoc, the reverse of the scan's mode numbers, so the two
    // are matched case by case. An entry with a mode other than 0 or 1 fits no profile.
    const bool fits = (mode == 0 && p.ibssOrGateway != 0) || (mode == 1 && p.ibssOrGateway == 0);
    if (!fits) continue;
    text += "<" + p.name + "> ";
  }
  return text;
}

void WirelessPage::showRows() {
  auto* list = controlAs<ScanListView>(kList);
  const std::string pageSsid = control(kSsid) != nullptr ? control(kSsid)->text() : std::string();
  const uint32_t pageBand = value(kBand, 0);
  const uint32_t pageMode = value(kMode, kModeAp);
  const uint32_t pagePrivacy = checked(kEnableKey) ? 1 : 0;
  int preselected = -1;
  for (size_t i = 0; i < rows_.size(); ++i) {
    const ScanEntry& e = rows_[i].entry;
    const uint32_t mode = e.infrastructureMode();
    const int modeImage = mode == 0 ? kImageComputer : (mode == 1 ? kImageAccessPoint : kImageBlank);
    const int row = list->insertRow(static_cast<int>(i), "", modeImage, i);
    list->setCell(row, kColPrivacy, "", e.privacy() != 0 ? kImagePadlock : -1);
    list->setCell(row, kColBand, "", bandImage(e.networkTypeInUse()));
    list->setCell(row, kColName, std::string(e.ssid()));
    list->setCell(row, kColRegistered, rows_[i].registered);
    list->setCell(row, kColRssi, "", ScanTable::signalImage(e.rssi()));
    list->setCell(row, kColChannel, std::to_string(profiles::channelOf(e.dsConfig())));
    if (preselected < 0 && !pageSsid.empty() && e.ssid().substr(0, pageSsid.size()) == pageSsid &&
        e.networkTypeInUse() == pageBand && mode == pageMode && (e.privacy() != 0 ? 1u : 0u) == pagePrivacy) {
      preselected = row;
    }
  }
  app().traceLine("editor", "scan: " + std::to_string(rows_.size()) + " rows");
  if (preselected >= 0) {
    selecting_ = true;
    list->setSelection(preselected);
    selecting_ = false;
  }
}

// A negative `filter` means a plain refresh with the current one. The controls are disabled first
// because the scan waits.
void WirelessPage::rescan(int filter) {
  if (adapter_ == nullptr) return;
  if (filter >= 0) filter_ = filter;
  enableAll(false);
  scan(true);
  enableAfterScan();
}

void WirelessPage::sortBy(int column) {
  auto* list = controlAs<ScanListView>(kList);
  if (list == nullptr || column < 0 || column >= kColumns) return;
  // The mode column sorts only while both kinds are shown.
  if (column == kColMode && filter_ != kShowBoth) return;
  bool& flag = directions_[static_cast<size_t>(column)];
  // Flipped before sorting, so each further click on a heading reverses its order; every column
  // remembers its own direction.
  flag = !flag;
  const bool up = flag;
  // The values compared are the row data, that is, indexes into `rows_`. Only the list is
  // reordered and `rows_` stays as it is.
  list->sort([this, column, up](uintptr_t a, uintptr_t b) {
    const Row& x = rows_[a];
    const Row& y = rows_[b];
    int c = 0;
    switch (column) {
      // The operands are swapped here, so the upward direction puts access points (1) before ad
      // hoc networks (0).
      case kColMode: c = sign(int64_t{y.entry.infrastructureMode()} - x.entry.infrastructureMode()); break;
      case kColPrivacy: c = sign(int64_t{x.entry.privacy()} - y.entry.privacy()); break;
      case kColBand: c = bandPlace(x.entry.networkTypeInUse()) - bandPlace(y.entry.networkTypeInUse()); break;
      case kColName: c = compareNames(x.entry.ssid(), y.entry.ssid()); break;
      case kColRegistered: c = x.registered.compare(y.registered); break;
      case kColRssi: c = sign(int64_t{x.entry.rssi()} - y.entry.rssi()); break;
      // Channels are ordered by frequency, which also places all 2.4 GHz channels before the 5 GHz
      // ones.
      default: c = sign(int64_t{x.entry.dsConfig()} - y.entry.dsConfig()); break;
    }
    return up ? c : -c;
  });
}

void WirelessPage::onRowSelected(int row) {
  auto* list = controlAs<ScanListView>(kList);
  if (list == nullptr || record_ == nullptr || row < 0 || row >= list->rowCount()) return;
  const size_t index = list->rowData(row);
  if (index >= rows_.size()) return;
  const ScanEntry& e = rows_[index].entry;
  Settings s;
  s.ssid = std::string(e.ssid());
  s.buildAdhoc = false;
  s.mode = e.infrastructureMode() == 0 ? kModeAdhoc : kModeAp;
  s.band = e.networkTypeInUse();
  s.kHz = e.dsConfig();
  s.privacy = e.privacy() != 0;
  s.auth = record_->wireless.authMode;
  s.encryption = record_->wireless.encryption;
  s.keyIndex = record_->wireless.keyIndex;
  fillSettings(s);
  app().traceLine("editor", "picked \"" + s.ssid + "\" (channel " + std::to_string(profiles::channelOf(s.kHz)) + ")");
}

// ---- Next, Cancel, the Inspector

void WirelessPage::next() {
  if (record_ == nullptr) return;
  netconfig::AdapterEntry& w = record_->wireless;
  const std::string name = platform::cutUtf8(control(kName) != nullptr ? control(kName)->text() : "", kNameBytes);
  const std::string ssid = platform::cutUtf8(control(kSsid) != nullptr ? control(kSsid)->text() : "", kSsidBytes);
  record_->name = name;
  w.ssid = ssid;
  if (ssid.empty()) return tell(kMsgEnterSsid);
  if (name.empty()) record_->name = platform::cutUtf8(ssid, kNameBytes);
  uint32_t privacy = 0;
  uint32_t auth = 0;
  uint32_t encryption = 0;
  uint32_t keyIndex = 0;
  std::string key = w.keyData.get();
  if (checked(kEnableKey)) {
    privacy = 1;
    auth = value(kAuth, kAuthOpen);
    encryption = value(kEncryption, kEncryptionNone);
    keyIndex = value(kIndex, kIndexAuto);
    auto* keyEdit = control(kKey);
    if (keyEdit != nullptr && keyEdit->enabled()) {
      key = platform::cutUtf8(keyEdit->text(), kKeyBytes);
      const std::string confirm = platform::cutUtf8(control(kConfirm)->text(), kKeyBytes);
      if (key != confirm) return tell(kMsgKeysDiffer);
      if (!profiles::keyIsGood(key, encryption)) return tell(kMsgBadKey);
    }
  }
  w.privacy = privacy;
  w.authMode = auth;
  w.encryption = encryption;
  w.keyIndex = keyIndex;
  w.keyData = key;
  w.adHoc = value(kMode, kModeAp) == kModeAdhoc ? 1 : 0;
  w.networkType = value(kBand, w.networkType);
  w.constructAdhoc = checked(kBuildAdhoc) ? 1 : 0;
  const uint32_t channel = value(kChannel, profiles::channelOf(w.frequencyKHz));
  w.frequencyKHz = profiles::frequencyOf(channel, w.networkType);
  record_->autoSwitch = checked(kSwitching) ? 1 : 0;  // read even when disabled
  app().traceLine("editor", "next \"" + record_->name + "\": ssid \"" + ssid + "\" band " +
                                std::to_string(w.networkType.load()) + " channel " + std::to_string(channel) +
                                (w.adHoc != 0 ? " adhoc" : " ap") + " privacy " + std::to_string(privacy) + " auth " +
                                std::to_string(auth) + " encryption " + std::to_string(encryption) + " index " +
                                std::to_string(keyIndex) + ", key of " + std::to_string(key.size()) + " characters");
  if (context_.navigation.next) context_.navigation.next(*record_, this);
}

void WirelessPage::cancel() {
  app().traceLine("editor", "cancel");
  // Without a record, `next` and `onRowSelected` do nothing until `open` supplies another.
  record_ = nullptr;
  if (context_.navigation.go) context_.navigation.go(nullptr, 0, kDriftRight);
}

void WirelessPage::inspect() {
  // The wireless control is asked for at each use, as there may be none at the moment; the command
  // then does nothing.
  driver::WirelessControl* wireless = context_.wireless ? context_.wireless() : nullptr;
  if (adapter_ == nullptr || wireless == nullptr) return;
  app().traceLine("editor", "wireless inspector for " + adapter_->description.get());
  runWirelessInspector(
      WirelessInspector::Context{app(), context_.catalogue, context_.templates, context_.scheme, context_.channel,
                                 *wireless},
      *adapter_, this);
  // Runs after the modal dialog has ended, when the adapter is no longer marked `suspended`.
  if (context_.inspected) context_.inspected(*adapter_);
}

bool WirelessPage::onCommand(uint16_t id, uint16_t code, framework::WindowHandle from) {
  // Tested before the notification code, so the command is accepted with any code.
  if (id == kInspectorCommand) {
    inspect();
    return true;
  }
  if (code == framework::kBnClicked) {
    switch (id) {
      case kNext: next(); return true;
      case kCancel:
      case framework::kIdCancel: cancel(); return true;
      case kRefresh: rescan(-1); return true;
      // A change of filter scans again, because rows the old filter rejected were never stored.
      case kFilterAp: rescan(kShowAp); return true;
      case kFilterAdhoc: rescan(kShowAdhoc); return true;
      case kFilterBoth: rescan(kShowBoth); return true;
      case kEnableKey: onKeyCheckChanged(); return true;
      case kBuildAdhoc: onBuildAdhocChanged(); return true;
      default: break;
    }
  }
  if (code == framework::kCbnSelChange) {
    switch (id) {
      case kBand: onBandChanged(); return true;
      case kMode: onModeChanged(); return true;
      case kAuth: onAuthChanged(); return true;
      case kEncryption:
      case kIndex: updateKeyControls(); return true;
      default: break;
    }
  }
  return Page::onCommand(id, code, from);
}

framework::LResult WirelessPage::onMessage(uint32_t message, framework::WParam wParam, framework::LParam lParam) {
  if (message == framework::kWmNotify && lParam != 0) {
    const auto& n = *reinterpret_cast<const framework::Notification*>(lParam);
    if (n.id == kList && n.code == kLvnColumnClick) {
      sortBy(n.subItem);
      return 0;
    }
    // Bit 2 is the list view's selected state. Requiring it in the new state ignores the
    // notification for the row that loses the selection, so one click loads one network.
    if (n.id == kList && n.code == framework::kLvnItemChanged && (n.newState & 2) != 0 && !selecting_) {
      onRowSelected(n.item);
      return 0;
    }
  }
  return Page::onMessage(message, wParam, lParam);
}

}  // namespace qrv::ui
