// The main page half of CQRV3View: its controls, paint, device combo, buttons, gestures
// and the engine's page interfaces. The status logic itself is AdapterStatusView's.

#include "ui/qrv3_view.h"

#include "framework/application.h"
#include "framework/combo_box.h"
#include "framework/list_view.h"
#include "netconfig/adapter_table.h"
#include "netconfig/tcpip_config.h"
#include "platform/registry.h"
#include "ui/animated_static.h"
#include "ui/fade_window.h"
#include "ui/hover_button.h"
#include "ui/round_group_box.h"
#include "ui/view_messages.h"

#include <QKeyEvent>

#include <cstring>

namespace qrv::ui {

using namespace qrv::framework;
using namespace page_id;

namespace {
constexpr int kMsgUnavailable = 37;
constexpr int kMsgDisconnected = 76;
constexpr int kBannerKorean = 207;
constexpr int kBannerEnglish = 219;
constexpr int kGaugeFrameBitmap = 152;
constexpr int kGaugeFillBitmap = 135;
constexpr int kComboCardBitmap = 213;
constexpr int kComboAntennaBitmap = 212;
/// The strip's bitmaps, index 0 to 8.
constexpr int kStripBitmaps[] = {137, 138, 142, 141, 143, 209, 208, 210, 211};
constexpr int kStripWidth = 20;
constexpr int kStripHeight = 17;
constexpr const char* kMainFader = "QRV3_MAINFADER";
constexpr uint32_t kFaderMs = 250;
constexpr uint8_t kFaderAlpha = 200;
constexpr int kFaderStyle = 4;
// Five tries with a pause between them make four pauses, so a missing key costs connectionName up
// to 200 ms for one adapter.
constexpr int kConnectionNameTries = 5;
constexpr uint32_t kConnectionNameRetryMs = 50;
constexpr const char* kNetworkClassKey =
    "SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\";
/// The corner of the Inspector's gesture and the box of the animation toggle's.
constexpr int kCornerSize = 4;
// rightDoubleClick counts all four edges as inside, so the box is 7 x 7 pixels: x 520 to 526, y 14
// to 20.
constexpr Rect kAnimationToggleBox{520, 14, 526, 20};
constexpr size_t kSavedStatusBytes = 63;

// The accent is the colour set when the page is initialised; the priority text gets a new one with
// each setPriorityLine.
struct ValueText {
  int id;
  Rgb accent;
};
/// The value texts: bold 12-point animated statics with their accent colours.
constexpr ValueText kValueTexts[] = {
    {kNetworkValue, {255, 0, 128}}, {kConnectionValue, {0, 128, 64}}, {kSpeedValue, {255, 128, 0}},
    {kChannelValue, {128, 64, 64}}, {kAdhocNote, {200, 0, 0}},      {kIpValue, {0, 128, 192}},
    {kStatusValue, {128, 64, 64}},  {kProfileValue, {0, 128, 128}},  {kIpQuestion, {200, 0, 0}},
    {kPriorityValue, {0, 0, 0}}};

// Null means that the id is no value text. makeControl uses this to choose the control class and
// onInitDialog walks the same table for the fonts, so a new value text needs just an entry there.
const ValueText* valueText(int id) {
  for (const ValueText& v : kValueTexts) {
    if (v.id == id) return &v;
  }
  return nullptr;
}

// A value outside the four colours gives a default Rgb.
Rgb priorityRgb(netconfig::PriorityPage::Colour c) {
  using C = netconfig::PriorityPage::Colour;
  switch (c) {
    case C::purple: return {128, 0, 128};
    case C::green: return {0, 128, 0};
    case C::blue: return {0, 0, 255};
    case C::red: return {255, 0, 0};
  }
  return {};
}
}  // namespace

// ---- Controls

std::unique_ptr<Control> CQRV3View::makeControl(const ControlTemplate& t) {
  const common::MessageCatalogue& catalogue = context_.catalogue;
  switch (t.kind) {
    case ControlKind::Static:
      // A static that is not in kValueTexts leaves the switch and is made by FormView like the
      // remaining kinds.
      if (valueText(t.id) != nullptr) return std::make_unique<AnimatedStatic>(app(), scheme_, catalogue);
      break;
    case ControlKind::Group: return std::make_unique<RoundGroupBox>(app(), scheme_, catalogue);
    case ControlKind::Button: return std::make_unique<HoverButton>(app());
    default: break;
  }
  return FormView::makeControl(t);
}

std::optional<ControlColours> CQRV3View::onControlColour(Control& control) {
  std::optional<ControlColours> colours = schemeControlColours(control, scheme_);
  // A group box leaves what the page paints inside it (icons, gauge) alone: its frame
  // and the gap under its caption are all it draws.
  if (colours && control.kind() == ControlKind::Group) colours->background.reset();
  return colours;
}

// Each control is looked up and tested before use, so a template that lacks one skips that step.
// The surface is attached last, after the fonts, the gauge's size and the pictures are in place;
// until then its calls do nothing.
void CQRV3View::onInitDialog() {
  for (const ValueText& v : kValueTexts) {
    if (auto* s = controlAs<AnimatedStatic>(v.id)) s->setFont(12, v.accent, 700);
  }
  // The gauge's place is its placeholder's corner, 165 x 13 pixels.
  if (Control* gauge = control(kGauge)) {
    const Rect r = gauge->rect();
    gauge->move(Rect{r.left, r.top, r.left + AdapterStatusView::kGaugeWidth, r.top + AdapterStatusView::kGaugeHeight});
  }
  if (auto* spin = controlAs<UpDown>(kSchemeSpin)) spin->setPosition(scheme_.index());
  loadPictures();
  // loadPictures comes before this so that the combo is given a filled list; without resources the
  // list stays as it was.
  if (auto* combo = controlAs<ComboBox>(kDeviceCombo)) combo->setImageList(&comboImages_);
  surface_.attach(this);
}

void CQRV3View::loadPictures() {
  const ResourceTable* resources = app().resources();
  if (resources == nullptr) return;
  banner_ = resources->bitmap(context_.catalogue.language() == common::Language::Korean ? kBannerKorean : kBannerEnglish);
  comboImages_ = ImageList(16, 16);
  // The order of the two adds sets the image numbers fillDeviceCombo uses: 0 is the card, 1 the
  // antenna.
  comboImages_.add(resources->bitmap(kComboCardBitmap));
  comboImages_.add(resources->bitmap(kComboAntennaBitmap));
}

// Runs once until detachPage; a second call returns at once. The status view and the list are
// built before the engine's parts learn of the page, because the calls they hand over use status_
// without testing it.
void CQRV3View::attachPage() {
  if (pageAttached_) return;
  pageAttached_ = true;
  pageAlive_->store(true);
  // The status view gets its access to the adapters, the tray and the row selection as callbacks
  // on this view. The power-off text is read from its control, or is "Power Off" when the template
  // has none.
  status_ = std::make_unique<AdapterStatusView>(AdapterStatusView::Ports{
      .catalogue = context_.catalogue,
      .options = context_.options,
      .engine = engine_,
      .surface = surface_,
      .readIpInfo = [this](AdapterEntry& a) { return context_.adapters.readIpInfo(a); },
      .rereadChannel = [this](AdapterEntry& a) { context_.adapters.readWirelessDetails(a); },
      .rowSelected = [this] { return rowSelected(); },
      .setTrayIcon = [this](int icon) { context_.tray.SetIcon(icon); },
      .powerOffText = control(kPowerOff) ? control(kPowerOff)->text() : std::string("Power Off")});
  buildList();
  engine_.attachPage(this);
  priority_->attachPage(this);
  if (worker_) worker_->attachPage(this);
  if (probe_) probe_->attachPage(this);
  if (powerSaving_) powerSaving_->attachPage(this);
  if (monitor_) monitor_->attachPage(this);
}

// The flags are cleared before the parts are told, so a call that is already queued finds the page
// gone and does nothing. A later attachPage builds a new status view.
void CQRV3View::detachPage() {
  if (!pageAttached_) return;
  pageAttached_ = false;
  pageAlive_->store(false);
  engine_.attachPage(nullptr);
  if (priority_) priority_->attachPage(nullptr);
  if (list_) list_->attachPage(nullptr);
  if (worker_) {
    worker_->attachPage(nullptr);
    worker_->attachList(nullptr);
  }
  if (probe_) probe_->attachPage(nullptr);
  if (powerSaving_) powerSaving_->attachPage(nullptr);
  if (monitor_) monitor_->attachPage(nullptr);
}

bool CQRV3View::rowSelected() const {
  auto* list = controlAs<ListView>(kList);
  return list != nullptr && list->selection() >= 0;
}

// On the interface thread f has run when this returns; from another thread it runs later, so f has
// to own the data it needs. A call that finds the page detached is dropped, not kept for the next
// attach.
void CQRV3View::onPage(std::function<void()> f) {
  // The page's controls belong to the interface thread. The engine's threads hand their
  // changes over without waiting, so that none of them is held up by an interface thread
  // that waits for it (the shutdown waits for the workers); the changes keep their order.
  if (app().onUiThread()) {
    if (exists() && pageAttached_) f();
    return;
  }
  app().postCall([this, alive = pageAlive_, f = std::move(f)] {
    // alive is the lambda's own copy of the shared flag and is tested first: once it is false, the
    // test stops before any member of the view is touched.
    if (alive->load() && exists() && pageAttached_) f();
  });
}

// ---- Paint

void CQRV3View::onPaint(Canvas& canvas) {
  // The exchange lets a single paint start the filling, and the filling attaches the page, so the
  // status logic first comes to life through a paint.
  if (!engine_.deviceListFilled.exchange(true)) {
    // Filling from inside a paint would change the controls under it: next turn.
    app().postCall([this] {
      if (exists()) fillDeviceCombo();
    });
  }
  const Rect client = rect();
  canvas.fill(Rect{0, 0, client.width(), client.height()}, scheme_.brush());
  if (!banner_.isNull()) canvas.picture(0, 0, banner_);
  // Without icons the gauge is not drawn either, since its code comes after this return.
  if (!surface_.iconsShown()) return;
  const ResourceTable* resources = app().resources();
  if (resources == nullptr) return;
  // icon is an index into kStripBitmaps, and a negative one means that nothing is drawn. dx shifts
  // the picture to the right of the placeholder's left edge.
  auto drawIcon = [&](int icon, int placeholder, int dx) {
    Control* place = control(placeholder);
    if (icon < 0 || place == nullptr) return;
    const QImage strip = resources->bitmap(kStripBitmaps[icon]);
    if (strip.isNull()) return;
    const Rect r = place->rect();
    canvas.bitmap(r.left + dx, r.top, strip, Rect{0, 0, kStripWidth, kStripHeight}, Rgb{255, 255, 255});
  };
  const StatusIcons& icons = surface_.icons();
  drawIcon(icons.link, kLinkIcon, 0);
  // The wireless group's visibility decides over the mode and band icons and the gauge; the link
  // icon is drawn for wired adapters too.
  const bool wirelessShown = control(kWirelessGroup) != nullptr && control(kWirelessGroup)->visible();
  if (wirelessShown) {
    drawIcon(icons.mode, kModeIcon, 0);
    drawIcon(icons.band, kBandIcon, 0);
  }
  if (control(kSupportLabel) != nullptr && control(kSupportLabel)->visible()) {
    // These icons share one placeholder, and each stands at its own offset p.x from it.
    for (const StatusIcons::Placed& p : icons.supported) drawIcon(p.icon, kSupportIcons, p.x);
  }
  Control* gauge = control(kGauge);
  // A fill of -1 leaves the gauge out altogether, while a fill of 0 still draws the frame.
  if (!wirelessShown || surface_.gaugeFill() < 0 || gauge == nullptr) return;
  const Rect g = gauge->rect();
  const QImage frame = resources->bitmap(kGaugeFrameBitmap);
  const QImage fill = resources->bitmap(kGaugeFillBitmap);
  if (!frame.isNull()) canvas.picture(g.left, g.top, frame);
  if (!fill.isNull()) {
    // The fill is cut to the picture's own width, so the source rectangle never reaches beyond the
    // bitmap.
    const int width = std::min(surface_.gaugeFill(), fill.width());
    canvas.bitmap(g.left + AdapterStatusView::kFillInset, g.top + AdapterStatusView::kFillInset, fill,
                  Rect{0, 0, width, AdapterStatusView::kFillHeight}, std::nullopt);
  }
}

// ---- Device combo

std::string CQRV3View::connectionName(const std::string& deviceName) {
  using namespace platform;
  const std::string path = kNetworkClassKey + netconfig::adapterGuid(deviceName) + "\\Connection";
  HKEY key = 0;
  for (int i = 0; i < kConnectionNameTries; ++i) {
    if (context_.ports.registry.openKey(HKEY_LOCAL_MACHINE, path, KEY_READ, &key) == ERROR_SUCCESS) break;
    // Zero marks a failed open for the test after the loop, whatever the call left in key.
    key = 0;
    if (i + 1 < kConnectionNameTries) context_.ports.clock.sleep(kConnectionNameRetryMs);
  }
  if (key == 0) return {};
  constexpr size_t kNameBytes = 256;
  // A registry string need not end in a zero byte. The extra byte and the limit of strnlen keep a
  // value that fills all 256 bytes from being read past its end.
  std::vector<char> buffer(kNameBytes + 1, 0);
  uint32_t size = kNameBytes;
  const LSTATUS rc = context_.ports.registry.queryValue(key, "Name", nullptr, reinterpret_cast<uint8_t*>(buffer.data()), &size);
  context_.ports.registry.closeKey(key);
  return rc == ERROR_SUCCESS ? std::string(buffer.data(), ::strnlen(buffer.data(), kNameBytes)) : std::string();
}

// attachPage has to come before the selection, because onDeviceSelected returns at once while
// there is no status view. Each item carries the adapter's table index as its data, which
// onDeviceSelected uses to find the entry again.
void CQRV3View::fillDeviceCombo() {
  auto* combo = controlAs<ComboBox>(kDeviceCombo);
  if (combo == nullptr) return;
  attachPage();
  combo->clear();
  const size_t n = context_.adapters.count();
  for (size_t i = 0; i < n; ++i) {
    AdapterEntry& a = context_.adapters.at(i);
    const std::string name = connectionName(a.deviceName.get());
    const std::string description = a.description.get();
    // A connection named "Office" on an adapter described as "LAN Card" shows as "(Office) LAN
    // Card"; without a name the description stands alone.
    const std::string text = name.empty() ? description : "(" + name + ") " + description;
    combo->addItem(text, i, a.wireless != 0 ? 1 : 0);
  }
  if (n == 0) {
    // The flag is tested in both directions, so the page is switched only when the presence of
    // adapters and the page shown disagree.
    if (!engine_.noDevicePageShown.load()) OnPageSwitch(false);
    return;
  }
  if (engine_.noDevicePageShown.load()) OnPageSwitch(true);
  combo->setSelection(0);
  onDeviceSelected();
}

// Makes the combo's selection the current adapter and redraws the page for it. The combo is
// disabled meanwhile; an invalid selection enables it again, and the normal end restores it to
// deviceSelectorEnabled_.
void CQRV3View::onDeviceSelected() {
  auto* combo = controlAs<ComboBox>(kDeviceCombo);
  if (combo == nullptr || !status_) return;
  combo->enable(false);
  if (context_.options.animateWnd.load() != 0 && !engine_.enumerating.load()) {
    // A fader left from an earlier selection is closed before the new one covers the page.
    closeWindowsByTitle(app(), kMainFader);
    FadeWindow::overWindow(*this, kFaderMs, kFaderAlpha, kMainFader, kFaderStyle, frame_ ? frame_->handle() : 0);
  }
  // The status line is saved with the adapter being left, before the new one overwrites the text.
  // The index test skips an entry that is no longer in the table.
  if (AdapterEntry* shown = engine_.currentAdapter.load(); shown != nullptr && context_.adapters.indexOf(shown) >= 0) {
    shown->statusText = platform::cutUtf8(surface_.text(kStatusValue), kSavedStatusBytes);
  }
  const int item = combo->selection();
  const uintptr_t index = item >= 0 ? combo->itemData(item) : 0;
  // Without a selection index is 0, which could be a real adapter, so the item itself is tested as
  // well.
  if (item < 0 || index >= context_.adapters.count()) {
    combo->enable(true);
    return;
  }
  AdapterEntry& a = context_.adapters.at(index);
  // Set before the redraw, because updates queued for the former adapter compare themselves with
  // this pointer and then drop out.
  engine_.currentAdapter = &a;
  engine_.previousAdapter = &a;
  context_.adapters.refreshAdapter(a);
  redrawStatus(&a);
  priority_->refreshStatus();
  // An adapter without power gets no new profile list; its lines show "-" and the unavailable
  // message instead.
  if (a.poweredOn != 0) {
    rebuildList(a);
  } else {
    surface_.setText(kProfileValue, "-");
    surface_.setText(kStatusValue, context_.catalogue.text(kMsgUnavailable));
  }
  setColumnTips();
  combo->enable(deviceSelectorEnabled_);
  // The combo takes the focus only when the frame is already the foreground window.
  if (frame_ != nullptr && app().foreground() == frame_->handle()) combo->setFocus();
}

// ---- Pieces the engine calls

void CQRV3View::showAdapterStatus() {
  // The forms without a parameter act at once on the current adapter and belong on the interface
  // thread; those that take an adapter go through onPage.
  if (status_) redrawStatus(engine_.currentAdapter.load());
}

void CQRV3View::showIpLine() {
  if (AdapterEntry* a = engine_.currentAdapter.load(); a != nullptr && status_) status_->showIpLine(*a);
}

void CQRV3View::showLinkSpeed() {
  if (AdapterEntry* a = engine_.currentAdapter.load(); a != nullptr && status_) status_->showLinkSpeed(*a);
}

void CQRV3View::drawStatusIcons() {
  if (AdapterEntry* a = engine_.currentAdapter.load(); a != nullptr && status_) status_->drawStatusIcons(*a);
}

void CQRV3View::drawSignal(int dBm, bool draw, bool updateTray) {
  // The monitor reads the signal on every poll, and a drifting signal changes the reading
  // far more often than what it shows: the gauge's fill width in pixels and the tray's
  // picture. Only a change of those is handed over; anything else would wake this thread
  // for nothing the user can see. (A full redraw of the page takes the adapter's latest
  // reading anyway.)
  const int64_t key = signalOutcome(dBm, draw, updateTray);
  // The exchange stores the new key and returns the old one in a single step, so two threads that
  // report the same outcome together hand it over once.
  if (lastSignalHanded_.exchange(key) == key) return;
  onPage([=, this] { status_->drawSignal(dBm, draw, updateTray); });
}

// INT64_MIN serves as "nothing handed over": the upper half of a real key is -2, -1 or a width in
// pixels, so no key can equal it.
void CQRV3View::redrawStatus(AdapterEntry* a) {
  status_->showAdapterStatus(a);
  // The redraw took the adapter's reading as it is now, which may be one the monitor
  // never handed over (a device selection reads the signal itself): its next reading goes
  // through whatever it shows.
  lastSignalHanded_ = INT64_MIN;
}

int64_t CQRV3View::signalOutcome(int dBm, bool draw, bool updateTray) {
  // What drawSignal changes: the gauge (its fill width, or erased for no reading) when
  // drawing, the tray's picture (kept for no reading) when updating the tray.
  constexpr int kNothing = -2;
  const int64_t gauge = !draw ? kNothing : dBm == -1 ? -1 : AdapterStatusView::gaugeFill(dBm);
  const int64_t tray = !updateTray || dBm == -1 ? kNothing : AdapterStatusView::trayIcon(dBm);
  // The gauge sits in the upper 32 bits and the tray in the lower. Without the mask a tray of -2
  // would be widened to 64 bits with its upper half all ones and wipe out the gauge. Gauge -1 with
  // tray -2 gives the key -2.
  return (gauge << 32) | (tray & 0xFFFFFFFF);
}

// The user may choose another adapter before the queued call runs, so the pointer is compared
// again at that time and an outdated update is dropped. The two methods below do the same.
void CQRV3View::showAdapterStatus(AdapterEntry* shown) {
  onPage([=, this] {
    if (shown != nullptr && shown == engine_.currentAdapter.load()) redrawStatus(shown);
  });
}

void CQRV3View::showIpLine(AdapterEntry* shown) {
  onPage([=, this] {
    if (shown != nullptr && shown == engine_.currentAdapter.load()) status_->showIpLine(*shown);
  });
}

void CQRV3View::showLinkSpeed(AdapterEntry* shown) {
  onPage([=, this] {
    if (shown != nullptr && shown == engine_.currentAdapter.load()) status_->showLinkSpeed(*shown);
  });
}

void CQRV3View::refreshSignalColumn() {
  // The view's own rule: it only tries the list lock and hands its pictures over.
  if (pageAttached_ && listView_) listView_->refreshSignalColumn();
}

// ---- Scheme spin, keys and gestures

void CQRV3View::stepScheme(int delta) {
  // Only the sign of delta counts, and a positive one goes back: from scheme 0 it gives -1, which
  // wraps to the last scheme; a negative one from the last wraps to 0.
  if (delta == 0) return;
  int next = scheme_.index() + (delta > 0 ? -1 : 1);
  if (next < 0) next = ColourScheme::kCount - 1;
  if (next >= ColourScheme::kCount) next = 0;
  scheme_.select(next);
  context_.options.scheme = next;
  // The control colours are renewed before the repaint is asked for, so that the controls are
  // drawn in the new scheme.
  refreshControlColours();
  for (Control* c : controls()) c->invalidate();
  invalidate();
  context_.app.traceLine("page", "colour scheme " + std::to_string(next));
}

// Enter edits the selected profile row, or adds a profile when no row is selected.
void CQRV3View::enterPressed() { onButton(rowSelected() ? kEdit : kAdd); }

bool CQRV3View::onKey(QKeyEvent& key) {
  switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: enterPressed(); return true;
    case Qt::Key_Escape:
      if (frame_ != nullptr) frame_->show(ShowCommand::Minimize);
      return true;
    // The flag waits here for rightDoubleClick, which reads and clears it.
    case Qt::Key_Shift: engine_.shiftPressed = true; return true;
    default: return FormView::onKey(key);
  }
}

bool CQRV3View::onMouse(uint32_t message, Point client) {
  if (message != kWmRButtonDblClk) return false;
  rightDoubleClick(client);
  return true;
}

void CQRV3View::rightDoubleClick(Point client) {
  // The exchange uses up the Shift press even when the click hits neither place, so the next
  // gesture needs a new one.
  const bool shift = engine_.shiftPressed.exchange(false);
  if (!shift) return;
  AdapterEntry* a = engine_.currentAdapter.load();
  const bool corner = client.x >= 0 && client.y >= 0 && client.x < kCornerSize && client.y < kCornerSize;
  // In exclusive mode a click in the corner ends here, and a wired adapter or none opens nothing.
  if (corner && context_.options.exclusiveMode.load() != 0) {
    if (a != nullptr && a->wireless != 0) openInspector(*a);
    return;
  }
  const Rect box = kAnimationToggleBox;
  if (client.x >= box.left && client.x <= box.right && client.y >= box.top && client.y <= box.bottom) {
    context_.options.animateWnd = context_.options.animateWnd.load() != 0 ? 0 : 1;
    context_.app.traceLine("page", std::string("window animation ") + (context_.options.animateWnd.load() ? "on" : "off"));
  }
}

// The suspension lasts exactly as long as the call of inspectorOpener_, so the opener has to
// return only when the Inspector is finished with the adapter.
void CQRV3View::openInspector(AdapterEntry& a) {
  // Automatic handling of the adapter waits while the Inspector works on it.
  a.suspended = 1;
  const int index = context_.adapters.indexOf(&a);
  if (inspectorOpener_) {
    context_.app.traceLine("page", "Wireless Inspector opened for adapter " + std::to_string(index));
    inspectorOpener_(a);
  } else {
    context_.app.traceLine("page", "Wireless Inspector asked for adapter " + std::to_string(index) +
                                       " (not opened: the Inspector is not part of this build yet)");
  }
  a.suspended = 0;
}

// ---- Commands

bool CQRV3View::onCommand(uint16_t id, uint16_t code, WindowHandle from) {
  // The combo's other notifications count as handled too and go no further.
  if (id == kDeviceCombo) {
    if (code == kCbnSelChange) onDeviceSelected();
    return true;
  }
  if (code != kBnClicked) return FormView::onCommand(id, code, from);
  switch (id) {
    case kAutoSwitchOn:
    case kAutoSwitchOff: onAutoSwitchRadio(id == kAutoSwitchOn); return true;
    case kIpYes:
    case kIpNo: onIpSupportAnswer(id == kIpYes); return true;
    // These ids go to onButton, which sends those it does not know to the list; a new button has
    // to be added here, or FormView gets its click.
    case kDisconnect:
    case kDisable:
    case kActivate:
    case kCancelProbe:
    case kHighestPriority:
    case kApply:
    case kAdd:
    case kEdit:
    case kDelete:
    case kMoveUp:
    case kMoveDown: onButton(id); return true;
    default: return FormView::onCommand(id, code, from);
  }
}

// Both radio buttons are set, so that one is on and the other off whichever was clicked.
void CQRV3View::onIpSupportAnswer(bool yes) {
  surface_.check(kIpYes, yes);
  surface_.check(kIpNo, !yes);
  // Kept in memory; the options are stored at exit.
  context_.options.ipSupportMode = yes ? 1 : 0;
  context_.app.traceLine("page", std::string("IP support ") + (yes ? "on" : "off"));
}

// The current adapter may be null, so the cases that work on it test it first. The page's own
// buttons end with a status redraw; the list's commands return before it.
void CQRV3View::onButton(uint16_t id) {
  AdapterEntry* a = engine_.currentAdapter.load();
  switch (id) {
    case kDisconnect:
      if (monitor_ && a != nullptr && a->wireless != 0) monitor_->disconnectButton(*a);
      break;
    case kDisable:
      if (a != nullptr) disableWireless(*a);
      break;
    case kActivate:
      if (monitor_) monitor_->setExclusiveMode();
      break;
    case kCancelProbe:
      if (probe_) probe_->stop();
      break;
    case kHighestPriority:
      if (a != nullptr) priority_->bringToFront(*a);
      break;
    case kApply:
      if (worker_) worker_->applyButton();
      break;
    default: listCommand(id); return;
  }
  showAdapterStatus();
}

// Does nothing for a wired adapter. Automatic switching is turned off first, then the radio is
// restarted, and the page and the entry are brought to the disconnected state: no profile in use,
// an empty profile name and userStopped set.
void CQRV3View::disableWireless(AdapterEntry& a) {
  if (a.wireless == 0) return;
  onAutoSwitchRadio(false);
  if (wireless_) wireless_->restartRadio(a);
  surface_.setText(kConnectionValue, context_.catalogue.text(kMsgDisconnected));
  clearInUse();
  // The stored markers are cleared only for a built-in adapter, and only when there is a store.
  if (a.builtIn != 0 && store_) store_->markers().clearBoth();
  a.profileName.clear();
  a.userStopped = 1;
  surface_.show(kDisable, false);
  context_.app.traceLine("page", "wireless disabled on adapter " + std::to_string(context_.adapters.indexOf(&a)));
}

// ---- The engine's page interfaces

void CQRV3View::setStatusLine(std::string_view text) {
  // The text is copied into the call, because the caller's characters may be gone when the
  // interface thread gets to it. The other methods that take text do the same.
  onPage([this, t = std::string(text)] { surface_.setText(kStatusValue, t); });
}

void CQRV3View::setProfileLine(std::string_view text) {
  onPage([this, t = std::string(text)] { surface_.setText(kProfileValue, t); });
}

void CQRV3View::showDisableButton() {
  onPage([=, this] { surface_.show(kDisable, true); });
}

void CQRV3View::enableApply(bool enabled) {
  onPage([=, this] { surface_.enable(kApply, enabled); });
}

void CQRV3View::showAdhocNote() {
  onPage([=, this] { surface_.show(kAdhocNote, true); });
}

void CQRV3View::showConnectionLine(std::string_view text) {
  // The inner call is the form without a parameter: this code already runs on the interface
  // thread, so the redraw follows the new text at once.
  onPage([this, t = std::string(text)] {
    surface_.setText(kConnectionValue, t);
    showAdapterStatus();
  });
}

void CQRV3View::showPageLines(std::string_view profileLine, std::string_view statusLine) {
  // Both lines travel in one call, so no other queued change can come between them.
  onPage([this, p = std::string(profileLine), t = std::string(statusLine)] {
    surface_.setText(kProfileValue, p);
    surface_.setText(kStatusValue, t);
  });
}

void CQRV3View::showCancel(bool shown) {
  onPage([=, this] { surface_.show(kCancelProbe, shown); });
}

void CQRV3View::enableList(bool enabled) {
  // The move buttons follow the list, since they act on its rows.
  onPage([=, this] {
    surface_.enable(kList, enabled);
    surface_.enable(kMoveUp, enabled);
    surface_.enable(kMoveDown, enabled);
  });
}

void CQRV3View::showAdapterStatus(AdapterEntry& a) {
  onPage([this, p = &a] {
    if (engine_.currentAdapter.load() == p) redrawStatus(p);
  });
}

// Sets the two radio buttons directly, without going through onAutoSwitchRadio, and then brings
// the list's display into line.
void CQRV3View::showManualSwitching() {
  onPage([=, this] {
    surface_.check(kAutoSwitchOff, true);
    surface_.check(kAutoSwitchOn, false);
    showListManualSwitching();
  });
}

void CQRV3View::setPriorityLine(std::string_view text, Colour colour) {
  onPage([this, t = std::string(text), colour] {
    // This goes to the control and not through the surface, which has no call for a colour. The
    // font is set first, so that the new text appears in its own colour.
    if (auto* s = controlAs<AnimatedStatic>(kPriorityValue)) {
      s->setFont(12, priorityRgb(colour), 700);
      s->setText(t);
    }
  });
}

void CQRV3View::setHighestButton(bool shown, bool enabled) {
  onPage([=, this] {
    surface_.show(kHighestPriority, shown);
    surface_.enable(kHighestPriority, enabled);
  });
}

void CQRV3View::enableDeviceBox(bool enabled) {
  onPage([=, this] { surface_.enable(kDeviceCombo, enabled); });
}

// The adapter is looked up when the call runs, so a selection made in the meantime is the one
// redrawn.
void CQRV3View::refreshDisplay() {
  onPage([=, this] { showAdapterStatus(); });
}

}  // namespace qrv::ui
