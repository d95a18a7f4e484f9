/*
 * Turns one adapter's state into texts, visibility, check marks, icon indexes and gauge widths,
 * all sent out through ports_.surface. showAdapterStatus is the full pass: the connection and
 * speed lines first, then a wireless or a wired layout, then the icons, the signal and the row
 * buttons. Its last calls deliberately override earlier ones, so their order matters. The pass is
 * not read-only: it can change the adapter's status through the engine and clear its
 * profileInEffect. Apart from ports_, the only state kept between calls is the last signal value.
 */
#include "ui/adapter_status_view.h"

#include <cstdio>

namespace qrv::ui {

using namespace page_id;

namespace {
constexpr int kMsgDhcpAuto = 26;
constexpr int kMsgInUse = 29;
constexpr int kMsgDhcpFailed = 40;
constexpr int kMsgNotConnected = 74;
constexpr int kMsgConnected = 75;
constexpr int kMsgDisconnected = 76;
constexpr int kMsgPowersaving = 77;
constexpr int kMsgNotAvailable = 78;
constexpr int kMsgNoFrequency = 81;
constexpr int kMsgUnmanaged = 90;

/// The six controls of the wireless network's group.
constexpr std::initializer_list<int> kWirelessControls = {kNetworkLabel, kNetworkValue, kConnectionInfoLabel,
                                                          kChannelValue, kSignalLabel, kWirelessGroup};

std::string dotted(uint32_t ip) {
  // The four bytes in memory are the octets in order.
  const auto* b = reinterpret_cast<const uint8_t*>(&ip);
  char out[20];
  std::snprintf(out, sizeof out, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
  return out;
}
}  // namespace

// Mode and band are left out when they are -1, and the supported part when its list is empty, so a
// wired adapter without link gives just "link 8".
std::string StatusIcons::describe() const {
  std::string s = "link " + std::to_string(link);
  if (mode >= 0) s += " mode " + std::to_string(mode);
  if (band >= 0) s += " band " + std::to_string(band);
  if (!supported.empty()) {
    s += " supported";
    for (const Placed& p : supported) s += " " + std::to_string(p.icon) + "@" + std::to_string(p.x);
  }
  return s;
}

// The link icon stays at the struct's default, kUnlinked, unless the adapter is connected or
// saving power; connected wins when both are set. A wired adapter returns with the link icon
// alone, so mode and band keep -1 and the supported list stays empty.
StatusIcons AdapterStatusView::statusIcons(const AdapterEntry& a) {
  StatusIcons icons;
  if (a.connected != 0) {
    icons.link = strip_icon::kLinked;
  } else if (a.powerSaving != 0) {
    icons.link = strip_icon::kInformation;
  }
  if (a.wireless == 0) return icons;
  if (a.connected != 0) {
    icons.mode = a.adHoc != 0 ? strip_icon::kAdhoc : strip_icon::kAccessPoint;
    // Type 0 reuses the ad-hoc picture in the band place. A value outside 0 to 3 leaves the band
    // at -1, so no band icon is asked for.
    switch (a.networkType.load()) {
      case 0: icons.band = strip_icon::kAdhoc; break;
      case 1: icons.band = strip_icon::kBandB; break;
      case 2: icons.band = strip_icon::kBandA; break;
      case 3: icons.band = strip_icon::kBandG; break;
      default: break;
    }
  }
  // x advances only for bands that are present, so the icons close up to the left. With bits 0 and
  // 2 set, band A sits at 0 and band G at 23; x is then 46, which puts the WPA icon at 51.
  int x = 0;
  const uint32_t bands = a.supportedBands;
  constexpr int kBandIcons[] = {strip_icon::kBandA, strip_icon::kBandB, strip_icon::kBandG};
  for (int bit = 0; bit < 3; ++bit) {
    if ((bands & (1u << bit)) == 0) continue;
    icons.supported.push_back({kBandIcons[bit], x});
    x += kBandStep;
  }
  if (a.wpaSupported != 0) icons.supported.push_back({strip_icon::kWpa, x + kWpaGap});
  return icons;
}

// Maps -90 to -31 dBm linearly at 2.75 pixels per dBm and cuts off the fraction: -60 gives 30 *
// 2.75 = 82.5, so 82. The upper limit joins the slope without a jump, as 59 * 2.75 is 162.25, and
// at the bottom the fill stays at 2 instead of falling to 0.
int AdapterStatusView::gaugeFill(int dBm) {
  if (dBm <= -90) return 2;
  if (dBm >= -31) return 162;
  return static_cast<int>((dBm + 90) * 2.75);
}

// The tests run from strong to weak, so each needs only its lower bound: -55 fails the first two
// and gives 168. Reordering them would return the wrong step.
int AdapterStatusView::trayIcon(int dBm) {
  if (dBm >= -40) return 170;
  if (dBm >= -50) return 169;
  if (dBm >= -60) return 168;
  if (dBm >= -70) return 167;
  if (dBm >= -80) return 166;
  return 165;
}

// Dividing kHz by 1000000.0 gives GHz in floating point: channel 6 at 2437000 kHz reads "6 Ch
// [2.437 GHz]".
std::string AdapterStatusView::channelText(uint32_t channel, uint32_t frequencyKHz) {
  char out[48];
  std::snprintf(out, sizeof out, "%d Ch [%.3f GHz]", static_cast<int>(channel), frequencyKHz / 1000000.0);
  return out;
}

void AdapterStatusView::showAll(std::initializer_list<int> ids, bool shown) {
  for (int id : ids) ports_.surface.show(id, shown);
}

void AdapterStatusView::showAdapterStatus(AdapterEntry* adapter) {
  if (adapter == nullptr) return;
  AdapterEntry& a = *adapter;
  showConnection(a);
  showLinkSpeed(a);
  if (a.wireless != 0) {
    showWireless(a);
  } else {
    showWired(a);
  }
  drawStatusIcons(a);
  const bool connectedWireless = a.wireless != 0 && a.connected != 0;
  // The tray follows the engine's tray adapter, which need not be the one on the page, and it is
  // updated even when the gauge is not drawn.
  drawSignal(a.rssi, connectedWireless, ports_.engine.trayAdapter.load() == &a);
  // With draw false drawSignal leaves the gauge alone, so the fill of an adapter shown earlier has
  // to be erased here.
  if (!connectedWireless) ports_.surface.showGauge(-1);
  enableRowButtons();
  // Neither the wired layout nor the disconnected wireless one hides this group, so without this
  // call the previous network's values would stay visible.
  if (!connectedWireless) showAll(kWirelessControls, false);
}

// Power-off is tested first and so hides a connected flag that is still set.
void AdapterStatusView::showConnection(AdapterEntry& a) {
  StatusSurface& page = ports_.surface;
  if (a.poweredOn == 0) {
    page.setText(kConnectionValue, ports_.powerOffText);
    // The address of the adapter shown before must not linger.
    page.setText(kIpValue, text(kMsgNotAvailable));
  } else if (a.connected != 0) {
    page.setText(kConnectionValue, text(kMsgConnected));
    showIpLine(a);
  } else {
    page.setText(kConnectionValue, text(a.powerSaving != 0 ? kMsgPowersaving : kMsgDisconnected));
    page.setText(kIpValue, text(kMsgNotAvailable));
  }
}

void AdapterStatusView::showChannelLine(AdapterEntry& a) {
  if (a.frequencyKHz == 0) {
    ports_.surface.setText(kChannelValue, text(kMsgNoFrequency));
    return;
  }
  // The channel is tested again before each reread, so the loop ends as soon as one delivers a
  // value, after kChannelRereads tries, or at once without a callback.
  for (int i = 0; a.channel == 0 && i < kChannelRereads && ports_.rereadChannel; ++i) ports_.rereadChannel(a);
  if (a.channel == 0) return;  // the line stays as it was
  ports_.surface.setText(kChannelValue, channelText(a.channel, a.frequencyKHz));
}

void AdapterStatusView::showWireless(AdapterEntry& a) {
  StatusSurface& page = ports_.surface;
  const bool managed = management();
  if (a.connected != 0) {
    page.setText(kNetworkValue, a.ssid.get());
    showChannelLine(a);
    showAll(kWirelessControls, true);
  } else if (!managed) {
    // Without management a disconnected adapter gets this status on each pass, whatever its text
    // was before.
    ports_.engine.setStatus(&a, kMsgUnmanaged);
  } else if (a.statusText.equals(text(kMsgInUse)) && a.constructAdhoc == 0) {
    // Only a status that still reads as in use is replaced; other messages stay, and so does the
    // status while constructAdhoc is set. The profile line belongs to the current adapter, so it
    // is cleared only for that one, while profileInEffect is reset either way.
    ports_.engine.setStatus(&a, kMsgNotConnected);
    if (isCurrent(a)) page.setText(kProfileValue, "");
    a.profileInEffect = 0;
  }
  showAll({kSupportLabel, kAutoSwitchLabel, kAutoSwitchOn, kAutoSwitchOff}, true);
  page.show(kCancelProbe, false);
  page.enable(kAutoSwitchOn, managed && a.builtIn != 0);
  page.enable(kAutoSwitchOff, managed && a.builtIn != 0);
  page.enable(kList, managed);
  if (managed) {
    page.show(kAdhocNote, a.constructAdhoc != 0 && a.connected == 0);
    showAll({kApply, kAdd, kEdit, kDelete}, true);
    showAll({kIpQuestion, kActivate, kIpYes, kIpNo}, false);
    page.show(kDisconnect, a.connected != 0);
    page.show(kDisable, (a.connected != 0 || a.applying != 0) && a.userStopped == 0);
  } else {
    // The two branches show and hide opposite sets, so a change of management between passes
    // leaves no button of the other layout behind.
    showAll({kAdhocNote, kApply, kAdd, kEdit, kDelete, kDisconnect, kDisable}, false);
    showAll({kIpQuestion, kActivate, kIpYes, kIpNo}, true);
  }
  const bool manual = ports_.options.manualSwitch.load() != 0;
  page.check(kAutoSwitchOff, manual);
  page.check(kAutoSwitchOn, !manual);
  const bool ipSupport = ports_.options.ipSupportMode.load() != 0;
  page.check(kIpYes, ipSupport);
  page.check(kIpNo, !ipSupport);
}

void AdapterStatusView::showWired(const AdapterEntry&) {
  StatusSurface& page = ports_.surface;
  showAll({kSupportLabel, kAdhocNote, kDisconnect, kDisable, kAutoSwitchLabel, kAutoSwitchOn, kAutoSwitchOff,
           kIpQuestion, kActivate, kIpYes, kIpNo},
          false);
  showAll({kApply, kAdd, kEdit, kDelete}, true);
  // While a probe runs, the list and its move buttons are locked and the cancel button takes its
  // turn; the next pass after the probe reverses all of this.
  const bool probing = ports_.engine.probeRunning.load();
  page.enable(kList, !probing);
  page.enable(kMoveUp, !probing);
  page.enable(kMoveDown, !probing);
  page.show(kCancelProbe, probing);
}

// A missing rowSelected callback counts as no selection, which disables all three buttons. Edit
// and Delete need only a selected row. Apply also needs the current adapter not to be applying
// and, if wired, to be connected with no probe running; with no current adapter it follows the
// selection.
void AdapterStatusView::enableRowButtons() {
  StatusSurface& page = ports_.surface;
  const bool selected = ports_.rowSelected && ports_.rowSelected();
  bool apply = selected;
  if (AdapterEntry* current = ports_.engine.currentAdapter.load(); selected && current != nullptr) {
    const bool wiredBlocked = current->wireless == 0 && (current->connected == 0 || ports_.engine.probeRunning.load());
    apply = current->applying == 0 && !wiredBlocked;
  }
  page.enable(kApply, apply);
  page.enable(kEdit, selected);
  page.enable(kDelete, selected);
}

void AdapterStatusView::showIpLine(AdapterEntry& a) {
  StatusSurface& page = ports_.surface;
  if (ports_.readIpInfo && !ports_.readIpInfo(a)) {
    page.setText(kIpValue, "-");
    return;
  }
  // Tested after readIpInfo, which gets the adapter by mutable reference and may have changed it.
  if (a.connected == 0) {
    page.setText(kIpValue, text(kMsgNotAvailable));
    return;
  }
  const uint32_t ip = a.ipAddress;
  if (a.dhcp != 0 && ip == 0) {
    page.setText(kIpValue, text(kMsgDhcpAuto));
    return;
  }
  std::string line = dotted(ip);
  if (a.dhcp != 0) {
    line += " (DHCP)";
    // An address is present although the status still reports a DHCP failure, so the status goes
    // back to in use.
    if (a.statusText.equals(text(kMsgDhcpFailed))) ports_.engine.setStatus(&a, kMsgInUse);
  }
  page.setText(kIpValue, line);
}

void AdapterStatusView::showLinkSpeed(AdapterEntry& a) {
  if (a.linkSpeed == 0) {
    ports_.surface.setText(kSpeedValue, text(kMsgNotAvailable));
    return;
  }
  char out[32];
  // linkSpeed counts hundredths of a Mbps: 5400 reads "54.0 Mbps".
  std::snprintf(out, sizeof out, "%.1f Mbps", a.linkSpeed / 100.0);
  ports_.surface.setText(kSpeedValue, out);
}

void AdapterStatusView::drawStatusIcons(const AdapterEntry& a) { ports_.surface.showIcons(statusIcons(a)); }

void AdapterStatusView::drawSignal(int dBm, bool draw, bool updateTray) {
  lastSignal_ = dBm;
  // -1 stands for no reading and must leave before the mappings: as a number it lies above every
  // threshold and would give a full gauge and the strongest tray icon. lastSignal_ has already
  // taken it by then.
  if (dBm == -1) {
    if (draw) ports_.surface.showGauge(-1);
    return;
  }
  if (draw) ports_.surface.showGauge(gaugeFill(dBm));
  if (updateTray && ports_.setTrayIcon) ports_.setTrayIcon(trayIcon(dBm));
}

}  // namespace qrv::ui
