/*
 * Builds the columns, pictures and tips of the profile list control and turns an adapter's scan
 * list into signal pictures. A column reset picks the wired or the wireless layout and records it
 * in two flags, which the tips, the automatic-switching toggle and the signal refresh read later.
 * A signal refresh has two halves: the calling thread works out the pictures under the list lock,
 * then the user-interface thread draws them if the rows still have the same generation number.
 */
#include "ui/profile_list_view.h"

#include "framework/application.h"

#include <cstring>

namespace qrv::ui {

namespace img = profiles::list_image;

namespace {

// Catalogue numbers of the headings and tips.
constexpr int kMsgProfileName = 21;
constexpr int kMsgNetworkName = 22;
constexpr int kMsgRssi = 23;
constexpr int kMsgIpType = 24;
constexpr int kMsgIpAddress = 25;

// Profile-name column widths, English / Korean.
constexpr int kNameWidth[2] = {174, 164};
// Each width is 22 less than the one above (174 - 152, 164 - 142), which is the width of the extra
// image column, so the list's total width stays the same with or without it.
constexpr int kNameWidthWithSwitch[2] = {152, 142};
constexpr int kWiredNameWidth[2] = {162, 155};
constexpr int kNetworkNameWidth = 145;
constexpr int kSignalWidth = 65;
constexpr int kIpTypeWidth = 75;
constexpr int kIpAddressWidth = 145;

// The caller must have checked for at least 4 bytes; memcpy is used because the reply buffer need
// not be aligned for a 32-bit read.
uint32_t countOf(std::span<const uint8_t> reply) {
  uint32_t v = 0;
  std::memcpy(&v, reply.data(), 4);
  return v;
}

}  // namespace

int signalImage(int32_t rssiDbm) {
  // Must stay in descending order, as the loop stops at the first threshold reached: -65 is below
  // -40, -50 and -60 but not -70, so k is 3 and the picture is 13 - 3 = 10.
  constexpr int32_t kThresholds[] = {-40, -50, -60, -70, -80};
  int k = 0;
  while (k < 5 && rssiDbm < kThresholds[k]) ++k;
  return img::kSignalStrongest - k;
}

std::optional<std::vector<driver::BssidItem>> readScanReply(std::span<const uint8_t> reply) {
  if (reply.size() < 4) return std::nullopt;
  const uint32_t count = countOf(reply);
  // Dividing the bytes avoids multiplying a count that could overflow. A 204-byte reply has 200
  // bytes after the count, room for 2 entries at 100 each, so an announced count of 3 is refused.
  if (count == 0 || (reply.size() - 4) / driver::BssidList::kMinBytesPerItem < count) return std::nullopt;
  return driver::BssidList::parse(reply);
}

std::vector<int> signalImages(const std::vector<const profiles::ProfileListEntry*>& rows,
                              const std::vector<driver::BssidItem>& entries) {
  std::vector<int> images(rows.size(), img::kBlank);
  std::vector<bool> settled(rows.size(), false);
  for (const driver::BssidItem& s : entries) {
    for (size_t i = 0; i < rows.size(); ++i) {
      if (settled[i]) continue;
      const profiles::ProfileListEntry& r = *rows[i];
      if (r.isWireless == 0 || r.supported == 0 || r.unordered != 0) {
        settled[i] = true;
        continue;
      }
      // Wired rows were settled above, so this field is read here for wireless rows alone, where 1
      // marks an ad hoc profile.
      const bool adhocRow = r.ibssOrGateway == 1;
      const bool modeAgrees = adhocRow ? s.infrastructureMode == 0 : s.infrastructureMode == 1;
      // Only as many characters as the row's name has are compared: a row "Home" also takes the
      // signal of a scanned "Home5" if that entry comes first and agrees in type and mode.
      if (s.ssid.compare(0, r.ssid.size(), r.ssid) != 0 || s.ssid.size() < r.ssid.size()) continue;
      if (s.networkType != r.bandOrIp || !modeAgrees) continue;
      settled[i] = true;
      images[i] = signalImage(s.rssi);
    }
  }
  return images;
}

ProfileListView::ProfileListView(Ports ports) : ports_(std::move(ports)) {}

void ProfileListView::setUp() {
  const framework::ResourceTable* resources = ports_.list.app().resources();
  images_ = framework::ImageList(kListImageWidth, kListImageHeight);
  for (const int id : kListBitmaps) {
    QImage picture = resources != nullptr ? resources->bitmap(id) : QImage();
    if (picture.isNull()) {
      picture = QImage(kListImageWidth, kListImageHeight, QImage::Format_RGB32);
      picture.fill(Qt::white);
    }
    // Cuts or extends the bitmap to the exact cell size; one picture is added per number, so
    // picture indexes follow the order of kListBitmaps.
    images_.add(picture.copy(0, 0, kListImageWidth, kListImageHeight));
  }
  ports_.list.setImageList(&images_);
  ports_.list.setLabelTips(true);
}

bool ProfileListView::wantsSwitchColumn(const AdapterEntry& a) const {
  return a.wireless != 0 && a.builtIn != 0 && ports_.options.manualSwitch.load() == 0;
}

void ProfileListView::resetColumns(const AdapterEntry& a) {
  framework::ListView& list = ports_.list;
  while (list.columnCount() > 0) list.deleteColumn(0);
  // Both flags are set before the columns go in, because the tips, signalColumn and setAutoSwitch
  // take the layout from them rather than from the control.
  wiredColumns_ = a.wireless == 0;
  switchColumn_ = !wiredColumns_ && wantsSwitchColumn(a);
  if (wiredColumns_) {
    insertWiredColumns();
  } else {
    insertWirelessColumns(switchColumn_);
  }
}

void ProfileListView::insertWirelessColumns(bool withSwitch) {
  framework::ListView& list = ports_.list;
  const int lang = korean() ? 1 : 0;
  using framework::Align;
  // Without the switch column the name is column 3 and the signal 5; with it, what follows column
  // 0 moves up by one, to 4 and 6. setAutoSwitch and signalColumn rely on these numbers.
  int c = 0;
  list.insertColumn(c++, "", kImageColumnWidth, Align::Centre);
  if (withSwitch) list.insertColumn(c++, "", kImageColumnWidth, Align::Centre);
  list.insertColumn(c++, "", kImageColumnWidth, Align::Centre);
  list.insertColumn(c++, "", kImageColumnWidth, Align::Centre);
  list.insertColumn(c++, text(kMsgProfileName), withSwitch ? kNameWidthWithSwitch[lang] : kNameWidth[lang]);
  list.insertColumn(c++, text(kMsgNetworkName), kNetworkNameWidth);
  list.insertColumn(c, text(kMsgRssi), kSignalWidth);
}

void ProfileListView::insertWiredColumns() {
  framework::ListView& list = ports_.list;
  const int lang = korean() ? 1 : 0;
  using framework::Align;
  list.insertColumn(0, "", kImageColumnWidth, Align::Centre);
  list.insertColumn(1, "", kImageColumnWidth, Align::Centre);
  list.insertColumn(2, "", kImageColumnWidth, Align::Centre);
  list.insertColumn(3, text(kMsgProfileName), kWiredNameWidth[lang]);
  list.insertColumn(4, text(kMsgIpType), kIpTypeWidth);
  list.insertColumn(5, text(kMsgIpAddress), kIpAddressWidth);
}

void ProfileListView::setColumnTips() {
  framework::ListView& list = ports_.list;
  const int columns = list.columnCount();
  // Clears the tips first, so a column left without a text, such as wired columns 1 and 2, shows
  // none from an earlier layout.
  for (int c = 0; c < columns; ++c) list.setColumnTip(c, "");
  if (columns == 0) return;
  if (wiredColumns_) {
    const std::pair<int, int> tips[] = {{0, 51}, {3, 52}, {4, 53}, {5, 54}};
    for (const auto& [column, message] : tips) list.setColumnTip(column, text(message));
    return;
  }
  // Builds the texts in column order: 45, 46 to 50 for six columns, or 45, 44, 46 to 50 for seven.
  std::vector<int> messages = {45};
  if (switchColumn_) messages.push_back(44);
  for (int m = 46; m <= 50; ++m) messages.push_back(m);
  for (int c = 0; c < columns && c < static_cast<int>(messages.size()); ++c) {
    list.setColumnTip(c, text(messages[static_cast<size_t>(c)]));
  }
}

// Needs `listLock` held by the caller, as it walks the live entries by row index, and needs the
// switch column to be in place at index 1.
void ProfileListView::setSwitchImages() {
  if (rows_ == nullptr) return;
  const auto& entries = rows_->entriesLocked();
  for (size_t i = 0; i < entries.size(); ++i) {
    const profiles::ProfileListEntry& e = *entries[i];
    if (e.order == -1 || e.supported == 0) continue;
    ports_.list.setCell(static_cast<int>(i), 1, "", e.autoSwitch != 0 ? img::kSwitchOn : img::kSwitchOff);
  }
}

void ProfileListView::setAutoSwitch(bool on) {
  if (ports_.enableRadio != nullptr) ports_.enableRadio->setChecked(on);
  if (ports_.disableRadio != nullptr) ports_.disableRadio->setChecked(!on);
  AdapterEntry* a = ports_.currentAdapter.load();
  if (a == nullptr || a->wireless == 0 || a->builtIn == 0) return;
  common::ProgramOptions& options = ports_.options;
  framework::ListView& list = ports_.list;
  const int lang = korean() ? 1 : 0;
  if (on) {
    // Leaving when the mode is already set keeps a second click from inserting the column twice.
    if (options.manualSwitch.load() != 1) return;
    options.manualSwitch = 0;
    profiles::ProfileList::armSwitchTimerSoon(*a, ports_.clock.tickCount());
    options.saveManualSwitch();
    {
      platform::CriticalSectionLock lock(ports_.listLock);
      list.insertColumn(1, "", kImageColumnWidth, framework::Align::Centre);
      switchColumn_ = true;
      list.setColumnWidth(4, kNameWidthWithSwitch[lang]);
      setSwitchImages();
    }
  } else {
    if (options.manualSwitch.load() != 0) return;
    if (a->profileInEffect == 0) {
      ports_.markers.demoteActive();
      a->profileName.clear();
    }
    options.manualSwitch = 1;
    a->applyRepeat = 0;
    options.saveManualSwitch();
    {
      platform::CriticalSectionLock lock(ports_.listLock);
      // Deletes column 1 only if it is the check-box column; otherwise a picture column would go.
      // The name is then back at column 3.
      if (switchColumn_) list.deleteColumn(1);
      switchColumn_ = false;
      list.setColumnWidth(3, kNameWidth[lang]);
    }
  }
  setColumnTips();
}

void ProfileListView::refreshSignalColumn() {
  AdapterEntry* a = ports_.currentAdapter.load();
  // Only a wireless adapter's rows have a signal column (a wired list's column 5 is
  // its IP address).
  if (a == nullptr || a->wireless == 0 || rows_ == nullptr || !ports_.queryScanList) return;
  if (!ports_.listLock.tryEnter()) return;
  std::vector<int> images;
  uint64_t generation = 0;
  bool go = false;
  {
    const auto reply = ports_.queryScanList(*a);
    const auto entries = reply ? readScanReply(*reply) : std::nullopt;
    const auto& rows = rows_->entriesLocked();
    if (entries && !rows.empty()) {
      std::vector<const profiles::ProfileListEntry*> view;
      view.reserve(rows.size());
      for (const auto& e : rows) view.push_back(e.get());
      images = signalImages(view, *entries);
      // Read under the same lock as the rows, so the number belongs to exactly the rows the
      // pictures were made for.
      generation = rows_->generation();
      go = true;
    }
  }
  ports_.listLock.leave();
  if (!go) return;
  // The same pictures for the same rows change nothing: the user-interface thread is not
  // woken for them (the monitor asks every few polls, idle or not).
  if (generation == handedGeneration_ && images == handedImages_) return;
  handedGeneration_ = generation;
  handedImages_ = images;
  // Nobody waits for the user-interface thread while holding the lock: the pictures go
  // there after it, and are dropped when the rows changed in between.
  ports_.list.app().call([&] { applySignalImages(generation, images); });
}

void ProfileListView::applySignalImages(uint64_t generation, const std::vector<int>& images) {
  platform::CriticalSectionLock lock(ports_.listLock);
  if (rows_ == nullptr || rows_->generation() != generation || wiredColumns_) return;
  framework::ListView& list = ports_.list;
  // Looked up now rather than when the pictures were made, since the switch column may have come
  // or gone meanwhile and moved the signal between 5 and 6.
  const int column = signalColumn();
  list.setRedraw(false);
  for (size_t i = 0; i < images.size(); ++i) list.setCell(static_cast<int>(i), column, "", images[i]);
  list.setRedraw(true);
}

}  // namespace qrv::ui
