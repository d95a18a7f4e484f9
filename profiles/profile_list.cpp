/*
 * Keeps two parallel structures in step: the rows of a list control and a vector of heap entries,
 * where row i shows entry i and its data word holds that entry's address. load() fills both from
 * the registry, sorts them and then updates the page's two lines. User actions start from the
 * control's selection, change the stored profile, the entry and the row, and increase the
 * generation count when rows move or go. Row changes happen under the list lock, while questions
 * to the user are asked outside it. add() and edit() fill the shared record first, because
 * openEditorFor() hands that same record to the page.
 */
#include "profiles/profile_list.h"

#include "framework/application.h"
#include "framework/message_box.h"
#include "platform/ipv4_dword.h"
#include "profiles/profile_key.h"
#include "profiles/registry_layout.h"

#include <algorithm>

namespace qrv::profiles {

namespace {

// Catalogue numbers the list shows.
constexpr int kMsgDeleteAsk = 6;
constexpr int kMsgNotExist = 7;
constexpr int kMsgDhcpIp = 96;
constexpr int kMsgManualIp = 97;
constexpr int kMsgInUse = 29;
constexpr int kMsgCantDelete = 55;
constexpr int kMsgAnalyzing = 66;
constexpr int kMsgWaitProcessing = 67;
constexpr int kMsgDisconnected = 76;
constexpr int kMsgNotAvailable = 78;
constexpr int kMsgNotManaged = 90;
constexpr int kMsgNoProfile = 91;
constexpr int kMsgUnplugged = 92;
constexpr int kMsgPlugIn = 93;
constexpr int kMsgAddAndApply = 94;
constexpr int kMsgWaiting = 95;

constexpr const char* kCaption = "Quorvane (3.0107.0216.01)";
constexpr uint32_t kSwitchTimerBackdateMs = 60000;

// "%s" in `pattern` replaced by `value` (the first one only).
std::string fillName(std::string pattern, std::string_view value) {
  // A pattern without "%s" comes back unchanged. The search is not repeated after the replacement,
  // so a "%s" inside the value itself stays as it is.
  const size_t at = pattern.find("%s");
  if (at != std::string::npos) pattern.replace(at, 2, value);
  return pattern;
}

// Tells whether a row has a place in the switching order, which the Move buttons depend on. An
// order of -1 means no place.
bool ordered(const ProfileListEntry& e) { return e.supported != 0 && e.unordered == 0 && e.order != -1; }

// Band 0 shares the picture of kBandB. Any other unlisted value gives -1, the number the text-only
// cells also pass as their image.
int bandImage(uint32_t band) {
  switch (band) {
    case 0:
    case kBandB: return list_image::kBandB;
    case kBandA: return list_image::kBandA;
    case kBandG: return list_image::kBandG;
    default: return -1;
  }
}

// The tests run from strongest to weakest: an unsupported profile shows as not available even if
// it also builds an ad hoc network.
int networkTypeImage(const ProfileListEntry& e) {
  if (e.supported == 0) return list_image::kNotAvailable;
  if (e.unordered != 0) return list_image::kAdhocBuilder;
  return e.ibssOrGateway == 1 ? list_image::kComputer : list_image::kAccessPoint;
}

// The address can serve as a row's identity because each entry is allocated on its own: sorting or
// shifting the vector moves the owning pointers, not the entries.
uintptr_t dataOf(const ProfileListEntry* e) { return reinterpret_cast<uintptr_t>(e); }

}  // namespace

ProfileList::ProfileList(Ports ports) : ports_(std::move(ports)) {}

ProfileList::~ProfileList() = default;

// Unsupported entries go last, and unordered ones go just before them. The orders are compared
// unsigned, so -1 becomes 4294967295 and sorts after every numbered row. The result is never 0:
// two equal orders give -1 both ways and two unsupported entries give 1 both ways, so a caller
// that sorts has to ask in both directions.
int ProfileList::compare(const ProfileListEntry& l, const ProfileListEntry& r) {
  if (l.supported == 0) return 1;
  if (r.supported == 0) return -1;
  if (l.unordered != 0) return 1;
  if (r.unordered != 0) return -1;
  return static_cast<uint32_t>(l.order) > static_cast<uint32_t>(r.order) ? 1 : -1;
}

void ProfileList::armSwitchTimerSoon(AdapterEntry& a, uint32_t now) {
  a.applyRepeat = 0;
  a.lostTick = 0;
  // Starts the timer 60000 ms in the past, so that much time already counts as elapsed. The
  // unsigned subtraction may wrap just after system start: with now = 1000 the start is
  // 4294908296, and now - start still gives 60000.
  a.timerStart = now - kSwitchTimerBackdateMs;
  a.timerArmed = 1;
}

int ProfileList::nameColumn() const { return switchColumnShown() ? 4 : 3; }

void ProfileList::trace(const std::string& line) const {
  if (ports_.trace != nullptr) ports_.trace->add("list", line);
}

int ProfileList::ask(const std::string& message, uint32_t flags) const {
  framework::Application& app = ports_.list.app();
  return app.messageBoxes().show(ports_.list.parent() ? ports_.list.parent()->handle() : 0, message, kCaption, flags);
}

// ---- Load

void ProfileList::clearRows() {
  // The rows go before the entries because their data words point at them. The caller holds the
  // list lock.
  ports_.list.deleteAllRows();
  entries_.clear();
  ++generation_;
}

bool ProfileList::load(AdapterEntry& a) {
  shown_ = &a;
  // The event stays set for the whole rebuild, including the wait for the lock, and is reset only
  // after the lock has been released.
  ports_.listRebuildEvent.set();
  bool current = true;
  {
    platform::CriticalSectionLock lock(ports_.listLock);
    clearRows();
    // The columns must be in place before any row is filled: fillRow() takes its cell numbers from
    // whether the check-box column is shown.
    ports_.columns.resetColumns(a);
    std::string active;
    if (a.wireless != 0) ports_.store.markers().readActive(active);
    current = readRows(a, active);
    // The comparison orders equal entries both ways; taking it as "less" only where the
    // reverse does not also say so keeps it a strict ordering (equal orders stay in
    // enumeration order, as the comparison asks).
    std::stable_sort(entries_.begin(), entries_.end(), [](const auto& l, const auto& r) {
      return compare(*l, *r) < 0 && compare(*r, *l) > 0;
    });
    ports_.list.setRedraw(false);
    for (size_t i = 0; i < entries_.size(); ++i) {
      ports_.list.insertRow(static_cast<int>(i), entries_[i]->name, -1, dataOf(entries_[i].get()));
      fillRow(static_cast<int>(i), *entries_[i]);
    }
    ports_.list.setRedraw(true);
  }
  ports_.listRebuildEvent.reset();
  // Comes after readRows(), which may have given the adapter a new profile name and status text
  // that these lines show.
  showLines(a);
  trace("loaded " + std::to_string(entries_.size()) + (a.wireless != 0 ? " wireless" : " wired") +
        (current ? "" : " previous-layout"));
  return current;
}

// Appends entries in enumeration order and leaves the sorting to load(). A root key that cannot be
// opened counts as an empty store and gives true. One previous-layout profile turns the result
// false, but the enumeration goes on.
bool ProfileList::readRows(AdapterEntry& a, const std::string& active) {
  const OpenKey root(ports_.registry, {}, platform::KEY_READ);
  if (!root.isOpen()) return true;
  bool current = true;
  const uint32_t kind = a.kind();
  forEachProfileName(ports_.registry, root, [&](const std::string& name) {
    ListValues v;
    const ListRead read = ports_.store.readForList(name, kind, v);
    if (read == ListRead::previousLayout) current = false;
    if (read != ListRead::listed) return true;
    auto e = std::make_unique<ProfileListEntry>();
    e->name = name;
    e->order = static_cast<int32_t>(v.order);
    e->isWireless = v.wireless;
    if (kind == 1) {
      // Auth values of 3 and above need an adapter with WPA support. With auth 3 and wpaSupported
      // 0 the profile is still listed, but as unsupported; a profile with no auth value passes.
      const bool authOk = a.wpaSupported != 0 || !v.auth || *v.auth < 3;
      e->supported = bandSupported(v.band, a.supportedBands) && authOk ? 1 : 0;
      e->ssid = v.ssid;
      e->autoSwitch = v.autoSwitch;
      e->unordered = v.constructAdhoc;
      e->bandOrIp = v.band;
      e->ibssOrGateway = v.ibss;
      if (a.builtIn != 0) {
        // The built-in adapter takes its row in use from the stored active marker and copies the
        // name back into the adapter. Other wireless adapters are matched by the name they already
        // carry.
        e->inUse = !active.empty() && name == active ? 1 : 0;
        if (e->inUse != 0) {
          a.profileName = name;
          // While a profile is being applied the status text is left alone, so a reload does not
          // overwrite it.
          if (a.profileInEffect != 0 && a.applying == 0) a.statusText = text(kMsgInUse);
        }
      } else {
        e->inUse = a.profileName.equals(name) ? 1 : 0;
      }
    } else {
      e->supported = 1;
      // Wired entries reuse the wireless fields: unordered holds the DHCP flag, bandOrIp the
      // address and ibssOrGateway the gateway. Code reading these fields has to know which kind of
      // entry it has.
      e->unordered = v.dhcpIp;
      e->bandOrIp = v.ip;
      e->ibssOrGateway = v.gateway;
      // A wired profile is in use when its settings match those of the connected adapter, so
      // several rows can be marked at once. Only the first match found names the profile, and only
      // if the adapter has no name yet.
      e->inUse = a.connected != 0 && ProfileStore::wiredProfileMatches(v, a) ? 1 : 0;
      if (e->inUse != 0 && a.profileName.empty()) {
        a.profileName = name;
        a.statusText = text(kMsgInUse);
      }
    }
    entries_.push_back(std::move(e));
    return true;
  });
  return current;
}

void ProfileList::fillRow(int row, const ProfileListEntry& e) {
  framework::ListView& list = ports_.list;
  const int inUse = e.inUse != 0 ? list_image::kInUse : list_image::kBlank;
  if (e.isWireless != 0) {
    // Cells are counted rather than numbered because the check-box column shifts all later ones.
    // The last, blank cell is the signal column: 6 with the check-box column, 5 without. move()
    // works with the same two numbers.
    int c = 0;
    list.setCell(row, c++, "", inUse);
    if (switchColumnShown()) {
      // This is the same condition toggleAutoSwitch() tests before it flips a row; keep the two in
      // step, or a box would appear that cannot be changed.
      const bool shows = e.order != -1 && e.supported != 0;
      list.setCell(row, c++, "", shows ? (e.autoSwitch != 0 ? list_image::kSwitchOn : list_image::kSwitchOff) : -1);
    }
    list.setCell(row, c++, "", networkTypeImage(e));
    list.setCell(row, c++, "", bandImage(e.bandOrIp));
    list.setCell(row, c++, e.name, -1);
    list.setCell(row, c++, e.ssid, -1);
    list.setCell(row, c, "", -1);
    return;
  }
  list.setCell(row, 0, "", inUse);
  list.setCell(row, 1, "", list_image::kNetworkCard);
  list.setCell(row, 2, "", list_image::kEth);
  list.setCell(row, 3, e.name, -1);
  const bool dhcp = e.unordered != 0;
  list.setCell(row, 4, text(dhcp ? kMsgDhcpIp : kMsgManualIp), -1);
  list.setCell(row, 5, dhcp ? std::string() : platform::ipv4DwordText(e.bandOrIp), -1);
}

void ProfileList::showLines(AdapterEntry& a) {
  if (page_ == nullptr) return;
  const std::string name = a.profileName.get();
  if (a.wireless != 0) {
    // Tested before the name, so outside exclusive mode the page shows the "not managed" text even
    // if the adapter has a profile name.
    if (ports_.exclusiveMode.load() == 0) {
      page_->showListLines(text(kMsgNotAvailable), text(kMsgNotManaged));
    } else if (!name.empty()) {
      page_->showListLines(name, a.statusText.get());
    } else {
      page_->showListLines(text(kMsgNoProfile), text(kMsgAddAndApply));
    }
    return;
  }
  const WiredLines lines = wiredPageLines(a, ports_.probeRunning.load(), ports_.text);
  page_->showListLines(lines.profile, lines.status);
}

// The first condition that holds wins: an unplugged adapter gives the unplugged texts even while
// the probe runs. Without a text function the catalogue texts come out empty.
WiredLines wiredPageLines(const AdapterEntry& a, bool probing, const std::function<std::string(int)>& text) {
  const auto says = [&text](int n) { return text ? text(n) : std::string(); };
  if (a.connected == 0) return {says(kMsgUnplugged), says(kMsgPlugIn), false};
  if (probing) return {says(kMsgWaitProcessing), says(kMsgAnalyzing), false};
  if (!a.profileName.empty()) return {a.profileName.get(), a.statusText.get(), true};
  return {says(kMsgNoProfile), says(kMsgWaiting), false};
}

// ---- Moves

void ProfileList::moveUp() {
  const int row = ports_.list.selection();
  if (row <= 0 || row >= static_cast<int>(entries_.size())) return;
  move(row, row - 1);
}

void ProfileList::moveDown() {
  const int row = ports_.list.selection();
  if (row < 0 || row + 1 >= static_cast<int>(entries_.size())) return;
  move(row, row + 1);
}

// Expects two neighbouring, valid indexes, which moveUp() and moveDown() check. The entry object
// stays at its address throughout, so the new row can point at it before the old row is deleted.
void ProfileList::move(int from, int to) {
  platform::CriticalSectionLock lock(ports_.listLock);
  framework::ListView& list = ports_.list;
  ProfileListEntry* e = entries_[static_cast<size_t>(from)].get();
  // The signal picture of a wireless row travels with it.
  const int signalColumn = switchColumnShown() ? 6 : 5;
  const int signal = e->isWireless != 0 ? list.cellImage(from, signalColumn) : -1;
  // The new row goes one place before (up) or after (down) the neighbour; the old row
  // is deleted where it then stands.
  const int insertAt = to < from ? to : to + 1;
  // Moving up from 3 to 2 inserts at 2, which pushes the old row to 4. Moving down from 1 to 2
  // inserts at 3 and leaves the old row at 1; deleting it brings the new row to 2.
  const int oldAt = to < from ? from + 1 : from;
  list.insertRow(insertAt, e->name, -1, dataOf(e));
  fillRow(insertAt, *e);
  if (e->isWireless != 0) list.setCell(insertAt, signalColumn, "", signal);
  list.deleteRow(oldAt);
  auto owned = std::move(entries_[static_cast<size_t>(from)]);
  // After the erase, `to` is the right index in both directions: moving B from 1 to 2 in A B C D
  // gives A C D, then A C B D.
  entries_.erase(entries_.begin() + from);
  entries_.insert(entries_.begin() + to, std::move(owned));
  ++generation_;
  list.setSelection(to);
  list.ensureVisible(to);
  renumber();
}

void ProfileList::renumber() {
  std::vector<ProfileStore::OrderRow> rows;
  rows.reserve(entries_.size());
  for (const auto& e : entries_) rows.push_back({e->name, e->unordered != 0, e->order});
  ports_.store.renumber(rows);
  // The orders are read back by position, so rows[i] must still stand for entries_[i] after the
  // store's call.
  for (size_t i = 0; i < rows.size(); ++i) entries_[i]->order = rows[i].order;
}

// ---- Delete, add, edit

void ProfileList::deleteRow(int row) {
  platform::CriticalSectionLock lock(ports_.listLock);
  if (row < 0 || row >= static_cast<int>(entries_.size())) return;
  ports_.list.deleteRow(row);
  entries_.erase(entries_.begin() + row);
  ++generation_;
  // The list sends no item change for a deleted row: with the selection gone, the row
  // buttons go too.
  if (page_ != nullptr && ports_.list.selection() < 0) page_->enableRowButtons(RowButtons{});
}

void ProfileList::remove() {
  const int row = ports_.list.selection();
  if (row < 0 || row >= static_cast<int>(entries_.size())) return;
  const std::string name = entries_[static_cast<size_t>(row)]->name;
  if (entries_[static_cast<size_t>(row)]->inUse != 0) {
    ask(text(kMsgCantDelete), framework::kMbOk | framework::kMbIconExclamation);
    return;
  }
  if (ask(fillName(text(kMsgDeleteAsk), name), framework::kMbYesNo | framework::kMbIconQuestion) != framework::kIdYes) {
    return;
  }
  // A key that could not be deleted keeps its row, so the list never hides a profile
  // that is still stored.
  if (!ports_.store.remove(name)) return;
  const int now = ports_.list.findRow(dataOf(entries_[static_cast<size_t>(row)].get()));
  deleteRow(now);
}

void ProfileList::openEditorFor(AdapterEntry& a, bool wireless) {
  if (!wireless) {
    trace("editor asked: tcpip page for " + (record_.name.empty() ? std::string("a new profile") : "\"" + record_.name + "\""));
    if (page_ != nullptr) page_->openEditor(EditorPage::tcpip, record_, {});
    return;
  }
  // A radio in power saving is restarted before the editor opens, and the connection line then
  // shows the disconnected text.
  if (a.powerSaving != 0) {
    if (ports_.restartRadio) ports_.restartRadio(a);
    if (page_ != nullptr) page_->showConnectionLine(text(kMsgDisconnected));
  }
  // The page receives borrowed pointers in row order. They last only as long as the entries, so a
  // reload or the deletion of a row ends them.
  std::vector<const ProfileListEntry*> entries;
  entries.reserve(entries_.size());
  for (const auto& e : entries_) entries.push_back(e.get());
  trace("editor asked: wireless page for " +
        (record_.name.empty() ? std::string("a new profile") : "\"" + record_.name + "\""));
  if (page_ != nullptr) page_->openEditor(EditorPage::wireless, record_, entries);
}

// Sets only the name, printer, edit mode and wireless part, the last taken from the shown adapter.
// Other fields of the record keep what the previous add or edit left there.
void ProfileList::add() {
  if (shown_ == nullptr) return;
  record_.name.clear();
  record_.tcpip.printer.clear();
  record_.editMode = kEditNew;
  record_.wireless = *shown_;
  openEditorFor(*shown_, shown_->wireless != 0);
}

void ProfileList::edit() {
  if (shown_ == nullptr) return;
  const int row = ports_.list.selection();
  if (row < 0 || row >= static_cast<int>(entries_.size())) return;
  const ProfileListEntry entry = *entries_[static_cast<size_t>(row)];
  // If the profile cannot be loaded, the user is told and the row is dropped from the list; the
  // editor does not open.
  if (!ports_.store.loadForEdit(entry, *shown_, record_)) {
    ask(text(kMsgNotExist), framework::kMbOk | framework::kMbIconExclamation);
    deleteRow(row);
    return;
  }
  openEditorFor(*shown_, entry.isWireless != 0);
}

// ---- Selection and buttons

void ProfileList::selectionChanged(const framework::Notification& n) {
  if (page_ == nullptr) return;
  if ((n.newState & framework::kLvisSelected) != 0) {
    enableControls();
    return;
  }
  // A deselected row clears the buttons only if nothing is selected any more; otherwise the newly
  // selected row decides them.
  if ((n.oldState & framework::kLvisSelected) != 0 && ports_.list.selection() < 0) page_->enableRowButtons(RowButtons{});
}

void ProfileList::enableControls() {
  if (page_ == nullptr) return;
  page_->enableAddAndList();
  RowButtons b;
  const int i = ports_.list.selection();
  const int n = static_cast<int>(entries_.size());
  if (i >= 0 && i < n && shown_ != nullptr) {
    const ProfileListEntry& e = *entries_[static_cast<size_t>(i)];
    const AdapterEntry& a = *shown_;
    const bool supported = e.supported != 0;
    b.remove = true;
    b.edit = supported;
    // A wired profile can be applied only with the cable in and no probe running; a wireless one
    // needs only support and no apply under way.
    b.apply = supported && a.applying == 0 &&
              !(a.wireless == 0 && (a.connected == 0 || ports_.probeRunning.load()));
    // Up needs no look at the neighbour, because the sort puts every ordered row above the others.
    // Down does: with orders 0 and 1 followed by an ad hoc builder, row 1 may go up but not down
    // past the builder.
    b.moveUp = i > 0 && ordered(e);
    b.moveDown = i < n - 1 && ordered(e) && ordered(*entries_[static_cast<size_t>(i) + 1]);
  }
  page_->enableRowButtons(b);
}

bool ProfileList::selected(ProfileListEntry& out) const {
  const int row = ports_.list.selection();
  if (row < 0 || row >= static_cast<int>(entries_.size())) return false;
  out = *entries_[static_cast<size_t>(row)];
  return true;
}

// ---- Automatic switching per profile

void ProfileList::click(const framework::Notification& n) {
  // The check-box column is column 1: from the width of column 0 to twice that width.
  if (n.subItem == 1 && switchColumnShown()) toggleAutoSwitch(n.item);
}

void ProfileList::keyDown(const framework::Notification& n) {
  // With no row selected the index is negative, and toggleAutoSwitch() ignores it.
  if (n.key == framework::kVkSpace) toggleAutoSwitch(ports_.list.selection());
}

void ProfileList::toggleAutoSwitch(int row) {
  if (shown_ == nullptr || shown_->wireless == 0 || shown_->builtIn == 0) return;
  if (ports_.manualSwitch.load() != 0 || !switchColumnShown()) return;
  if (row < 0 || row >= static_cast<int>(entries_.size())) return;
  std::string name;
  uint32_t value = 0;
  {
    // The lock covers only the entry and its cell. Name and value are copied out so that the
    // registry write can run after it is released.
    platform::CriticalSectionLock lock(ports_.listLock);
    ProfileListEntry& e = *entries_[static_cast<size_t>(row)];
    if (e.order == -1 || e.supported == 0) return;
    e.autoSwitch = e.autoSwitch != 0 ? 0 : 1;
    ports_.list.setCell(row, 1, "", e.autoSwitch != 0 ? list_image::kSwitchOn : list_image::kSwitchOff);
    name = e.name;
    value = e.autoSwitch;
  }
  // Only switching on arms the timer; switching off leaves it as it is.
  if (value != 0) armSwitchTimerSoon(*shown_, ports_.clock.tickCount());
  ports_.store.writeSwitch(name, value);
  trace("switch \"" + name + "\" " + (value != 0 ? "on" : "off"));
}

void ProfileList::turnOnAutoSwitch(std::string_view name) {
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i]->name == name) {
      // Goes through the toggle, so a row that refuses a click on its box also stays off here.
      if (entries_[i]->autoSwitch == 0) toggleAutoSwitch(static_cast<int>(i));
      return;
    }
  }
}

// ---- Marks

void ProfileList::markInUse(const AdapterEntry& a, std::string_view name) {
  // Adapters are compared by address, so an equal copy does not count as the shown one. An empty
  // name clears the mark from every row.
  if (&a != shown_) return;
  platform::CriticalSectionLock lock(ports_.listLock);
  for (size_t i = 0; i < entries_.size(); ++i) {
    ProfileListEntry& e = *entries_[i];
    e.inUse = !name.empty() && e.name == name ? 1 : 0;
    ports_.list.setCell(static_cast<int>(i), 0, "", e.inUse != 0 ? list_image::kInUse : list_image::kBlank);
  }
}

void ProfileList::markApplying(const AdapterEntry& a, std::string_view name) {
  framework::Application& app = ports_.list.app();
  if (!app.onUiThread()) {
    // Taken on the user-interface thread, which takes the lock itself: the caller must
    // not hold listLock.
    const std::string copy(name);
    // The lambda captures by reference, which works because the call waits for it to finish; the
    // copied name lives in this frame until then.
    app.call([&] { markApplying(a, copy); });
    return;
  }
  if (&a != shown_) return;
  platform::CriticalSectionLock lock(ports_.listLock);
  for (size_t i = 0; i < entries_.size(); ++i) {
    const ProfileListEntry& e = *entries_[i];
    int image = list_image::kBlank;
    // The applying picture takes precedence over the check mark, but the inUse flags are not
    // touched. A later call with an empty name therefore brings the check marks back if the
    // adapter's profile is in effect.
    if (!name.empty() && e.name == name) {
      image = list_image::kApplying;
    } else if (e.inUse != 0 && a.profileInEffect != 0) {
      image = list_image::kInUse;
    }
    ports_.list.setCell(static_cast<int>(i), 0, "", image);
  }
}

}  // namespace qrv::profiles
