/*
 * Fills the controls from an editor's record, keeps the DHCP boxes and the address fields
 * consistent, and writes the input back when the user completes it. Data enters through open,
 * which keeps a pointer to the record, and through importSelected; both pass it to showSettings
 * and fillPrinterBox. Until complete has passed its checks, the user's input lives only in the
 * controls. The way out is the navigation callback, which gets the save request from complete
 * alone. Address values are held in network order throughout, and 0 stands for no address.
 */
#include "ui/tcpip_page.h"

#include "framework/application.h"
#include "framework/canvas.h"
#include "framework/combo_box.h"
#include "framework/control.h"
#include "framework/ip_address.h"
#include "framework/message_box.h"
#include "framework/messages.h"
#include "netconfig/tcpip_config.h"
#include "platform/ipv4_dword.h"
#include "platform/utf8.h"
#include "profiles/profile_checks.h"
#include "ui/hover_button.h"
#include "ui/round_group_box.h"
#include "ui/system_tray.h"

#include <arpa/inet.h>

namespace qrv::ui {

using framework::CheckButton;
using framework::ComboBox;
using framework::ControlKind;
using framework::IpAddress;
using profiles::TcpipSettings;

namespace {
// Catalogue numbers of the page's messages.
constexpr int kMsgIllegalIp = 1;
constexpr int kMsgIllegalDns = 2;
constexpr int kMsgEnterName = 3;
constexpr int kMsgNotExist = 7;
constexpr int kMsgOverwrite = 8;
constexpr int kMsgNoStoredProfile = 9;
constexpr int kMsgDhcpInAdhoc = 41;
constexpr int kMsgKeepPrinter = 84;

// A name that would change where the profile is stored, or name nothing a user can see.
constexpr const char* kNamePathEn = "A profile name cannot contain a backslash (\\).";
constexpr const char* kNamePathKo = "프로파일 이름에는 역슬래시(\\)를 쓸 수 없습니다.";
constexpr const char* kNameSpacesEn = "A profile name cannot be only spaces.";
constexpr const char* kNameSpacesKo = "공백만으로 된 프로파일 이름은 쓸 수 없습니다.";

// Pictures of the import box (16 x 16): the combo's antenna and network card, and N/A.
constexpr int kAntennaBitmap = 212;
constexpr int kCardBitmap = 213;
constexpr int kNotAvailableBitmap = 215;

// Text values of the adapter's configured TCP/IP are read up to this many bytes.
constexpr uint32_t kConfiguredBytes = 32;

// An address of the IP helper's dotted text in the program's network-order form.
uint32_t dotted(const std::string& text) {
  in_addr a{};
  return inet_pton(AF_INET, text.c_str(), &a) == 1 ? a.s_addr : 0;
}

// The first string of a REG_MULTI_SZ or REG_SZ value, up to `limit` bytes.
std::string firstString(platform::Registry& registry, platform::HKEY key, const char* name) {
  std::vector<uint8_t> buffer(kConfiguredBytes, 0);
  uint32_t type = 0;
  uint32_t size = kConfiguredBytes;
  // A missing value, or any other failure, gives an empty string, which dotted then turns into 0.
  if (registry.queryValue(key, name, &type, buffer.data(), &size) != platform::ERROR_SUCCESS) return {};
  std::string text(reinterpret_cast<const char*>(buffer.data()), std::min<size_t>(size, buffer.size()));
  const size_t nul = text.find('\0');
  return nul == std::string::npos ? text : text.substr(0, nul);
}
}  // namespace

// The base class is initialised before context_, so it reads app and templates from the parameter
// before the parameter is moved from.
TcpIpPage::TcpIpPage(Context context) : Page(context.app, context.templates, kTcpIpPage), context_(std::move(context)) {}

// Groups and push buttons get the program's own drawn classes; every other kind, check boxes and
// address fields included, is left to Page.
std::unique_ptr<framework::Control> TcpIpPage::makeControl(const framework::ControlTemplate& t) {
  if (t.kind == ControlKind::Group) return std::make_unique<RoundGroupBox>(app(), context_.scheme, context_.catalogue);
  if (t.kind == ControlKind::Button) return std::make_unique<HoverButton>(app());
  return Page::makeControl(t);
}

std::optional<framework::ControlColours> TcpIpPage::onControlColour(framework::Control& control) {
  return schemeControlColours(control, context_.scheme);
}

// The canvas is filled from (0, 0), so only the size of the page's rectangle is used and not its
// position.
void TcpIpPage::onPaint(framework::Canvas& canvas) {
  const framework::Rect r = rect();
  canvas.fill(framework::Rect{0, 0, r.width(), r.height()}, context_.scheme.brush());
}

// The picture indexes are -1 until this has run, and fillImportBox hands them to the combo box, so
// it has to come before the first open.
void TcpIpPage::OnInitialUpdate() {
  const framework::ResourceTable& resources = *app().resources();
  wirelessPicture_ = pictures_.add(resources.bitmap(kAntennaBitmap));
  cardPicture_ = pictures_.add(resources.bitmap(kCardBitmap));
  naPicture_ = pictures_.add(resources.bitmap(kNotAvailableBitmap));
  // The box is given a pointer to pictures_, which is a member so that the list stays alive with
  // the page.
  if (auto* box = controlAs<ComboBox>(kImportBox)) box->setImageList(&pictures_);
  if (auto* name = controlAs<framework::Edit>(kName)) name->setLimit(static_cast<int>(kNameBytes));
  // The first octet of an address, a gateway or a DNS server is 1 to 223; a mask has
  // no range.
  for (int id : {kIp, kGateway, kDns1, kDns2}) {
    if (auto* field = controlAs<IpAddress>(id)) field->setFieldRange(0, 1, 223);
  }
}

bool TcpIpPage::checked(int id) const {
  auto* b = controlAs<CheckButton>(id);
  return b != nullptr && b->checked();
}

void TcpIpPage::check(int id, bool on) {
  if (auto* b = controlAs<CheckButton>(id)) b->setChecked(on);
}

// A blank field and a missing control both give 0 here. Code that must tell "not given" from an
// address asks blank instead, as complete does.
uint32_t TcpIpPage::address(int id) const {
  uint32_t value = 0;
  if (auto* field = controlAs<IpAddress>(id)) field->networkOrder(&value);
  return value;
}

bool TcpIpPage::blank(int id) const {
  auto* field = controlAs<IpAddress>(id);
  return field == nullptr || field->isBlank();
}

void TcpIpPage::setAddress(int id, uint32_t value) {
  if (auto* field = controlAs<IpAddress>(id)) field->setNetworkOrder(value);
}

void TcpIpPage::clearAddress(int id) {
  if (auto* field = controlAs<IpAddress>(id)) field->clear();
}

void TcpIpPage::tell(const std::string& text) {
  app().messageBoxes().show(handle(), text, kErrorCaption, framework::kMbOk | framework::kMbIconExclamation);
}

// Looks the adapter up by GUID in the IP helper's list and takes the first address, mask and
// gateway of the matching entry. When the list cannot be read or has no match, the address fields
// and DNS servers keep their defaults, and only dhcpDns is still worked out, from the registry.
TcpipSettings TcpIpPage::prefill(const netconfig::AdapterEntry& adapter, platform::IpHelper& ipHelper,
                                 platform::Registry& registry) {
  TcpipSettings t;
  const std::string guid = netconfig::adapterGuid(adapter.deviceName.get());
  std::vector<platform::IpAdapterInfo> infos;
  if (ipHelper.getAdaptersInfo(infos) == platform::ERROR_SUCCESS) {
    for (const auto& info : infos) {
      if (info.adapterName != guid) continue;
      t.adapterIndex = info.index;
      if (info.dhcpEnabled) {
        t.dhcpIp = 1;
      } else {
        t.ip = info.addresses.empty() ? 0 : dotted(info.addresses.front().address);
        t.subnet = info.addresses.empty() ? 0 : dotted(info.addresses.front().mask);
        t.gateway = info.gateways.empty() ? 0 : dotted(info.gateways.front().address);
        if (t.ip == 0) {
          // No address yet (no cable): what the adapter is configured with.
          platform::HKEY key = 0;
          const std::string path = "SYSTEM\\CurrentControlSet\\Services\\" + guid + "\\Parameters\\Tcpip";
          if (registry.openKey(platform::HKEY_LOCAL_MACHINE, path, platform::KEY_READ, &key) ==
              platform::ERROR_SUCCESS) {
            t.ip = dotted(firstString(registry, key, "IPAddress"));
            t.subnet = dotted(firstString(registry, key, "SubnetMask"));
            t.gateway = dotted(firstString(registry, key, "DefaultGateway"));
            registry.closeKey(key);
          }
        }
      }
      // DNS servers are read whether or not the address comes from DHCP; only the first two in the
      // list are used.
      platform::IpPerAdapterInfo dns;
      if (ipHelper.getPerAdapterInfo(info.index, dns) == platform::ERROR_SUCCESS) {
        if (!dns.dnsServers.empty()) t.dns1 = dotted(dns.dnsServers[0]);
        if (dns.dnsServers.size() > 1) t.dns2 = dotted(dns.dnsServers[1]);
      }
      break;
    }
  }
  t.dhcpDns = netconfig::dnsIsAutomatic(registry, adapter) ? 1 : 0;
  return t;
}

// The record's wireless half must be filled in already, since the device text and prefill both
// read it. The pointer is kept for complete, so the record must stay alive while the page is in
// use.
void TcpIpPage::open(profiles::ProfileRecord& record, Page* back) {
  record_ = &record;
  back_ = back;
  if (auto* device = control(kDevice)) device->setText(record.wireless.description.get());
  if (auto* name = control(kName)) name->setText(record.name);
  // editMode is a set of flags, hence the bit test. Prefill has to run before showSettings, which
  // displays what it put in the record.
  if (record.editMode & profiles::kEditNew) {
    record.tcpip = prefill(record.wireless, context_.ipHelper, context_.registry);
  }
  fillImportBox();
  showSettings(record.tcpip);
  fillPrinterBox(record.tcpip.printer);
  refreshControlColours();
  app().traceLine("editor", "tcpip page for \"" + record.name + "\"" +
                                ((record.editMode & profiles::kEditNew) ? " (new)" : ""));
  if (context_.navigation.go) context_.navigation.go(this, 0, kDriftLeft);
  if (auto* name = control(kName)) name->setFocus();
}

void TcpIpPage::fillImportBox() {
  auto* box = controlAs<ComboBox>(kImportBox);
  if (box == nullptr) return;
  box->clear();
  if (context_.store != nullptr) {
    for (const auto& p : context_.store->storedProfiles()) {
      box->addItem(p.name, 0, p.wireless ? wirelessPicture_ : cardPicture_);
    }
  }
  // Counted before the placeholder is added, because the placeholder would make the count 1. With
  // no stored profile both the box and the Import button are disabled, and importSelected relies
  // on that to avoid taking the placeholder for a profile name.
  const bool any = box->count() > 0;
  if (!any) box->addItem(context_.catalogue.text(kMsgNoStoredProfile), 0, naPicture_);
  box->setSelection(0);
  box->enable(any);
  if (auto* import = control(kImport)) import->enable(any);
}

void TcpIpPage::fillPrinterBox(const std::string& selected) {
  auto* box = controlAs<ComboBox>(kPrinterBox);
  if (box == nullptr) return;
  box->clear();
  // The "keep the printer" text is added first to the emptied box, so it is entry 0 and real
  // printers follow it. Complete depends on this order: selection 0 is stored as an empty printer
  // name.
  box->addItem(context_.catalogue.text(kMsgKeepPrinter));
  std::vector<std::string> printers;
  int chosen = 0;
  if (context_.spooler.enumPrinters(platform::kPrinterEnumLocal | platform::kPrinterEnumConnections, printers)) {
    for (const auto& name : printers) {
      const int index = box->addItem(name);
      // Since 0 is the keep entry, chosen == 0 also means "not found yet", and the first match
      // wins. A stored printer that is no longer listed leaves 0 selected, so completing the page
      // then stores no printer.
      if (chosen == 0 && !selected.empty() && name == selected) chosen = index;
    }
  }
  box->setSelection(chosen);
}

void TcpIpPage::showSettings(const TcpipSettings& t) {
  if (t.dhcpIp == 1) {
    for (int id : {kIp, kSubnet, kGateway}) clearAddress(id);
  } else {
    if (t.ip != 0) setAddress(kIp, t.ip);
    if (t.subnet != 0) setAddress(kSubnet, t.subnet);
    if (t.gateway != 0) setAddress(kGateway, t.gateway);
  }
  if (t.dhcpDns == 1) {
    clearAddress(kDns1);
    clearAddress(kDns2);
  } else {
    setAddress(kDns1, t.dns1);
    if (t.dns2 != 0) setAddress(kDns2, t.dns2);
  }
  // The boxes must be set before enableFields, which reads them back to decide what is enabled.
  // With dhcpIp 0 and dhcpDns 1, for example, the DNS fields are cleared above, then enableFields
  // unticks the DNS box and leaves those fields blank and open for input.
  check(kDhcpIp, t.dhcpIp == 1);
  check(kDhcpDns, t.dhcpDns == 1);
  enableFields();
}

// DNS servers can come from DHCP only when the address does.
void TcpIpPage::enableFields() {
  const bool dhcpIp = checked(kDhcpIp);
  // This comes before dhcpDns is read below, so that unticking DHCP for the address also opens the
  // DNS fields in the same pass. Ticking it again does not bring the DNS tick back; the user has
  // to set it.
  if (!dhcpIp && checked(kDhcpDns)) check(kDhcpDns, false);
  for (int id : {kIp, kSubnet, kGateway}) {
    if (auto* c = control(id)) c->enable(!dhcpIp);
  }
  if (auto* c = control(kDhcpDns)) c->enable(dhcpIp);
  const bool dhcpDns = checked(kDhcpDns);
  for (int id : {kDns1, kDns2}) {
    if (auto* c = control(id)) c->enable(!dhcpDns);
  }
}

void TcpIpPage::onDhcpIpClicked() { enableFields(); }
void TcpIpPage::onDhcpDnsClicked() { enableFields(); }

void TcpIpPage::onMaskFocus() {
  auto* mask = controlAs<IpAddress>(kSubnet);
  if (mask != nullptr && mask->text() == "0.0.0.0") mask->setNetworkOrder(kDefaultMask);
}

void TcpIpPage::importSelected() {
  auto* box = controlAs<ComboBox>(kImportBox);
  if (box == nullptr || context_.store == nullptr || !box->enabled()) return;
  const int index = box->selection();
  if (index < 0) return;
  const std::string name = box->itemText(index);
  TcpipSettings t;
  // The profile may have gone from the store since the box was filled. Its entry is then removed
  // and the page's settings stay untouched.
  if (!context_.store->readTcpip(name, t)) {
    tell(context_.catalogue.text(kMsgNotExist));
    box->removeItem(index);
    box->setSelection(0);
    return;
  }
  showSettings(t);
  fillPrinterBox(t.printer);
  app().traceLine("editor", "imported the TCP/IP settings of \"" + name + "\"");
}

// The call below needs its namespace: unqualified, the name would find this member instead of the
// check in profiles.
std::string TcpIpPage::nameProblem(const std::string& name) const {
  const bool korean = context_.catalogue.language() == common::Language::Korean;
  switch (profiles::nameProblem(name)) {
    case profiles::NameProblem::none: return {};
    case profiles::NameProblem::backslash: return korean ? kNamePathKo : kNamePathEn;
    case profiles::NameProblem::onlySpaces: return korean ? kNameSpacesKo : kNameSpacesEn;
    // The edit cuts a name to 30 bytes before this, so only an empty one is left.
    default: return context_.catalogue.text(kMsgEnterName);
  }
}

// Every check and the overwrite question come before the first write to the record, so a refusal
// or a "No" leaves it unchanged and the page open with its input.
void TcpIpPage::complete() {
  if (record_ == nullptr) return;
  auto* nameEdit = control(kName);
  const std::string name = platform::cutUtf8(nameEdit != nullptr ? nameEdit->text() : std::string(), kNameBytes);
  if (const std::string problem = nameProblem(name); !problem.empty()) return tell(problem);
  const bool dhcpIp = checked(kDhcpIp);
  const bool dhcpDns = checked(kDhcpDns);
  profiles::Addressing addressing;
  addressing.dhcpIp = dhcpIp;
  addressing.dhcpDns = dhcpDns;
  addressing.ipGiven = !blank(kIp);
  addressing.gatewayGiven = !blank(kGateway);
  addressing.dns1Given = !blank(kDns1);
  // Both flags are required, so an ad hoc setting left in the record of a wired adapter has no
  // effect.
  addressing.buildsAdhoc = record_->wireless.wireless != 0 && record_->wireless.constructAdhoc != 0;
  switch (profiles::tcpipProblem(addressing)) {
    case profiles::TcpipProblem::noAddress: return tell(context_.catalogue.text(kMsgIllegalIp));
    case profiles::TcpipProblem::dhcpInAdhoc: return tell(context_.catalogue.text(kMsgDhcpInAdhoc));
    case profiles::TcpipProblem::noDns: return tell(context_.catalogue.text(kMsgIllegalDns));
    // The page never ticks DNS by DHCP without the address by DHCP (enableFields).
    case profiles::TcpipProblem::dnsWithoutDhcp:
    case profiles::TcpipProblem::none: break;
  }
  // A new profile is always checked against the store, an edited one only if its name changed.
  // Saving "Home" again as "Home" asks nothing, while renaming it to an existing "Office" does.
  const bool renamed = (record_->editMode & profiles::kEditNew) || name != record_->previousName;
  if (renamed && context_.store != nullptr && context_.store->exists(name)) {
    const int answer = app().messageBoxes().show(handle(), context_.catalogue.text(kMsgOverwrite), kErrorCaption,
                                                  framework::kMbYesNo | framework::kMbIconQuestion);
    if (answer != framework::kIdYes) return;
  }
  record_->name = name;
  TcpipSettings& t = record_->tcpip;
  t.dhcpDns = dhcpDns ? 1 : 0;
  t.dhcpIp = dhcpIp ? 1 : 0;
  // Fields disabled by DHCP are read as well: an address typed before DHCP was ticked is stored
  // beside dhcpIp = 1, and showSettings does not display it while that flag is set.
  t.ip = address(kIp);
  t.subnet = address(kSubnet);
  t.gateway = address(kGateway);
  t.dns1 = address(kDns1);
  t.dns2 = address(kDns2);
  auto* printers = controlAs<ComboBox>(kPrinterBox);
  const int printer = printers != nullptr ? printers->selection() : 0;
  t.printer = printer > 0 ? printers->itemText(printer) : std::string();
  app().traceLine("editor", "complete \"" + name + "\"");
  // The record must be complete by now, because this call carries the request to save it.
  if (context_.navigation.go) context_.navigation.go(nullptr, kSaveRecord, kDriftRight);
}

void TcpIpPage::previous() {
  app().traceLine("editor", "previous");
  // With back_ null this is the same request as cancel makes: the main page, with no notification.
  // Neither method touches the record.
  if (context_.navigation.go) context_.navigation.go(back_, 0, kDriftRight);
}

void TcpIpPage::cancel() {
  app().traceLine("editor", "cancel");
  if (context_.navigation.go) context_.navigation.go(nullptr, 0, kDriftRight);
}

bool TcpIpPage::onCommand(uint16_t id, uint16_t code, framework::WindowHandle from) {
  // Clicks with an id not listed here fall through to Page, as do all notifications other than the
  // mask field taking the focus.
  if (code == framework::kBnClicked) {
    switch (id) {
      case kComplete: complete(); return true;
      case kPrevious: previous(); return true;
      case kCancel:
      case framework::kIdCancel: cancel(); return true;
      case kImport: importSelected(); return true;
      case kDhcpIp: onDhcpIpClicked(); return true;
      case kDhcpDns: onDhcpDnsClicked(); return true;
      default: break;
    }
  }
  if (code == framework::kEnSetFocus && id == kSubnet) {
    onMaskFocus();
    return true;
  }
  return Page::onCommand(id, code, from);
}

}  // namespace qrv::ui
