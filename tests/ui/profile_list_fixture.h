#pragma once
// The profile list's small world: the skinned controls' world (virtual clock, Qt's
// offscreen platform, a catalogue of one language) with a real registry and profile
// store in a throw-away machine directory, the list control 1039 in a host window that
// hands the list's notifications to the profile list as the main page does, the
// automatic-switching radios, a page that writes down what the list asks of it, and
// scripted message-box answers. Rows, cells and pictures are read as strings.

#include "tests/profiles/store_fixture.h"
#include "tests/ui/skin_fixture.h"

#include "common/program_options.h"
#include "framework/list_view.h"
#include "framework/message_box.h"
#include "platform/sync.h"
#include "profiles/profile_list.h"
#include "ui/profile_list_view.h"

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qrv::ui::testing {

using profiles::test::dw;
using profiles::test::Raw;
using profiles::test::sz;
using profiles::test::Values;

/// The main page as the list sees it: every request written down as a line.
class PageLog final : public profiles::ProfileListPage {
 public:
  std::vector<std::string> lines;
  void showListLines(std::string_view profile, std::string_view status) override {
    lines.push_back("lines " + std::string(profile) + " / " + std::string(status));
  }
  void enableRowButtons(const profiles::RowButtons& b) override {
    std::string s = "buttons";
    for (const auto& [on, name] : {std::pair{b.apply, " apply"}, std::pair{b.edit, " edit"},
                                   std::pair{b.remove, " delete"}, std::pair{b.moveUp, " up"},
                                   std::pair{b.moveDown, " down"}}) {
      if (on) s += name;
    }
    lines.push_back(s);
  }
  void enableAddAndList() override { lines.push_back("add+list enabled"); }
  void showConnectionLine(std::string_view text) override { lines.push_back("connection " + std::string(text)); }
  void openEditor(profiles::EditorPage page, profiles::ProfileRecord& record,
                  const std::vector<const profiles::ProfileListEntry*>& entries) override {
    std::string s = std::string("editor ") + (page == profiles::EditorPage::wireless ? "wireless" : "tcpip") +
                    " \"" + record.name + "\" mode=" + std::to_string(record.editMode) + " entries=";
    for (size_t i = 0; i < entries.size(); ++i) s += (i ? "," : "") + entries[i]->name;
    lines.push_back(s);
  }
  std::vector<std::string> take() { return std::exchange(lines, {}); }
};

/// Message boxes answered from a script (the default button when it runs out); each box
/// is written down as "icon buttons: text".
class BoxAnswers final : public framework::MessageBoxAnswers {
 public:
  std::deque<int> script;
  std::vector<std::string> asked;
  std::optional<framework::ScriptedAnswer> next(const framework::MessageBoxRequest& box) override {
    asked.push_back(std::string(box.icon()) + " " + box.buttons() + " [" + box.caption + "]: " + box.text);
    if (script.empty()) return std::nullopt;
    const int a = script.front();
    script.pop_front();
    return framework::ScriptedAnswer{a, 0};
  }
};

/// A top-level window that hands the list's notifications to the profile list.
class ListHost final : public framework::Window {
 public:
  using Window::Window;
  profiles::ProfileList* list = nullptr;

 protected:
  framework::LResult onMessage(uint32_t message, framework::WParam wParam, framework::LParam lParam) override {
    if (message == framework::kWmNotify && list != nullptr) {
      const auto& n = *reinterpret_cast<const framework::Notification*>(lParam);
      if (n.code == framework::kLvnItemChanged) list->selectionChanged(n);
      if (n.code == framework::kNmClick) list->click(n);
      if (n.code == framework::kLvnKeyDown) list->keyDown(n);
      return 0;
    }
    return Window::onMessage(message, wParam, lParam);
  }
};

/// One scan entry as the driver writes it (NDIS_WLAN_BSSID, 104 bytes).
struct Bss {
  std::string ssid;
  int32_t rssi;
  uint32_t networkType;
  uint32_t mode;  ///< 0 ad hoc, 1 infrastructure
};

/// A scan-list reply of `entries`; `count` overrides the announced count and `cut`
/// removes that many bytes from the end.
inline std::vector<uint8_t> scanReply(const std::vector<Bss>& entries, std::optional<uint32_t> count = {},
                                      size_t cut = 0) {
  constexpr uint32_t kLength = 104;
  std::vector<uint8_t> out(4 + entries.size() * kLength, 0);
  const uint32_t n = count.value_or(static_cast<uint32_t>(entries.size()));
  std::memcpy(out.data(), &n, 4);
  for (size_t i = 0; i < entries.size(); ++i) {
    uint8_t* e = out.data() + 4 + i * kLength;
    const Bss& b = entries[i];
    const uint32_t ssidLength = static_cast<uint32_t>(b.ssid.size());
    std::memcpy(e, &kLength, 4);
    std::memcpy(e + 12, &ssidLength, 4);
    std::memcpy(e + 16, b.ssid.data(), b.ssid.size());
    std::memcpy(e + 52, &b.rssi, 4);
    std::memcpy(e + 56, &b.networkType, 4);
    std::memcpy(e + 92, &b.mode, 4);
  }
  out.resize(out.size() - cut);
  return out;
}

class ProfileListTest : public SkinTest {
 protected:
  explicit ProfileListTest(common::Language language = common::Language::English) : SkinTest(language) {}

  void SetUp() override {
    SkinTest::SetUp();
    ASSERT_EQ(platform::Registry::open(dir_.path(), reg_), platform::ERROR_SUCCESS);
    ASSERT_EQ(platform::DataProtection::open(dir_.path(), protection_), platform::DataProtection::OpenResult::ok);
    options_ = std::make_unique<common::ProgramOptions>(*reg_);
    options_->exclusiveMode = 1;
    store_ = std::make_unique<profiles::ProfileStore>(profiles::ProfileStore::Ports{
        .registry = *reg_,
        .protection = *protection_,
        .trace = &trace_,
        .adapters = [this] { return std::span<AdapterEntry>(adapters_); },
        .manualSwitch = &options_->manualSwitch,
        .messageText = [this](int n) { return std::string(catalogue_.text(n)); },
    });
    app_->messageBoxes().setAnswers(&boxes_);

    framework::CreateParams p;
    p.className = "ListHost";
    p.title = "list host";
    p.rect = framework::Rect{100, 100, 700, 500};
    listHost_ = std::make_unique<ListHost>(*app_);
    listHost_->create(p);
    listHost_->show(framework::ShowCommand::Normal);
    list_ = std::make_unique<framework::ListView>(*app_);
    placeInHost(list_, framework::ControlKind::List, 1039, framework::Rect{10, 10, 560, 200});
    enable_ = std::make_unique<framework::CheckButton>(*app_, framework::ControlKind::Radio);
    placeInHost(enable_, framework::ControlKind::Radio, 1150, framework::Rect{10, 210, 100, 230}, "Enable");
    disable_ = std::make_unique<framework::CheckButton>(*app_, framework::ControlKind::Radio);
    placeInHost(disable_, framework::ControlKind::Radio, 1250, framework::Rect{110, 210, 200, 230}, "Disable");

    view_ = std::make_unique<ProfileListView>(ProfileListView::Ports{
        .list = *list_,
        .enableRadio = enable_.get(),
        .disableRadio = disable_.get(),
        .options = *options_,
        .catalogue = catalogue_,
        .markers = store_->markers(),
        .currentAdapter = current_,
        .listLock = listLock_,
        .clock = clock_,
        .queryScanList =
            [this](const AdapterEntry&) {
              if (onQuery_) onQuery_();
              return scan_;
            },
    });
    profiles_ = std::make_unique<profiles::ProfileList>(profiles::ProfileList::Ports{
        .list = *list_,
        .columns = *view_,
        .store = *store_,
        .registry = *reg_,
        .listLock = listLock_,
        .listRebuildEvent = rebuild_,
        .manualSwitch = options_->manualSwitch,
        .exclusiveMode = options_->exclusiveMode,
        .probeRunning = probeRunning_,
        .clock = clock_,
        .text = [this](int n) { return std::string(catalogue_.text(n)); },
        .restartRadio = [this](AdapterEntry&) { restarts_++; },
        .trace = &trace_,
    });
    view_->attachList(profiles_.get());
    view_->setUp();
    profiles_->attachPage(&page_);
    listHost_->list = profiles_.get();

    profiles::test::builtInPair(wlan(), lan());
  }

  void TearDown() override {
    listHost_->list = nullptr;
    profiles_.reset();
    view_.reset();
    enable_.reset();
    disable_.reset();
    list_.reset();
    listHost_.reset();
    SkinTest::TearDown();
  }

  // Places a control into the list's host window (the SkinTest host is another window).
  template <class T>
  void placeInHost(std::unique_ptr<T>& control, framework::ControlKind kind, int id, framework::Rect pixels,
                   const std::string& text = "") {
    framework::ControlTemplate t;
    t.kind = kind;
    t.id = id;
    t.text = text;
    ASSERT_TRUE(control->createFrom(*listHost_, t, pixels));
  }

  AdapterEntry& wlan() { return adapters_[0]; }
  AdapterEntry& lan() { return adapters_[1]; }

  /// Shows adapter `a` as the main page does: it becomes currentAdapter, the list is
  /// loaded and the column tips follow.
  bool show(AdapterEntry& a) {
    current_ = &a;
    const bool current = profiles_->load(a);
    view_->setColumnTips();
    return current;
  }

  /// Writes key `name` below the root key with exactly `values` (replacing it).
  void put(const std::string& name, const Values& values) {
    platform::HKEY root = 0, key = 0;
    ASSERT_EQ(reg_->createKey(platform::HKEY_USERS, profiles::kRootKeyPath, platform::KEY_ALL_ACCESS, &root),
              platform::ERROR_SUCCESS);
    reg_->deleteTree(root, name);
    ASSERT_EQ(reg_->createKey(root, name, platform::KEY_ALL_ACCESS, &key), platform::ERROR_SUCCESS);
    for (const auto& [n, v] : values) {
      reg_->setValue(key, n, v.type, reinterpret_cast<const uint8_t*>(v.bytes.data()),
                     static_cast<uint32_t>(v.bytes.size()));
    }
    reg_->closeKey(key);
    reg_->closeKey(root);
  }
  /// Deletes key `name` below the root key.
  void drop(const std::string& name) {
    platform::HKEY root = 0;
    ASSERT_EQ(reg_->openKey(platform::HKEY_USERS, profiles::kRootKeyPath, platform::KEY_ALL_ACCESS, &root),
              platform::ERROR_SUCCESS);
    EXPECT_EQ(reg_->deleteTree(root, name), platform::ERROR_SUCCESS);
    reg_->closeKey(root);
  }
  void putRoot(const std::string& name, const Raw& v) {
    platform::HKEY root = 0;
    ASSERT_EQ(reg_->createKey(platform::HKEY_USERS, profiles::kRootKeyPath, platform::KEY_ALL_ACCESS, &root),
              platform::ERROR_SUCCESS);
    reg_->setValue(root, name, v.type, reinterpret_cast<const uint8_t*>(v.bytes.data()),
                   static_cast<uint32_t>(v.bytes.size()));
    reg_->closeKey(root);
  }
  /// A DWORD value of key `name` ("" = the root key), or none.
  std::optional<uint32_t> dword(const std::string& name, const std::string& value) {
    platform::HKEY key = 0;
    const std::string path = std::string(profiles::kRootKeyPath) + (name.empty() ? "" : "\\" + name);
    if (reg_->openKey(platform::HKEY_USERS, path, platform::KEY_READ, &key) != platform::ERROR_SUCCESS) return {};
    uint32_t v = 0, size = 4, type = 0;
    const bool ok = reg_->queryValue(key, value, &type, reinterpret_cast<uint8_t*>(&v), &size) == platform::ERROR_SUCCESS;
    reg_->closeKey(key);
    return ok && type == platform::REG_DWORD ? std::optional<uint32_t>(v) : std::nullopt;
  }
  std::optional<std::string> text(const std::string& name, const std::string& value) {
    platform::HKEY key = 0;
    const std::string path = std::string(profiles::kRootKeyPath) + (name.empty() ? "" : "\\" + name);
    if (reg_->openKey(platform::HKEY_USERS, path, platform::KEY_READ, &key) != platform::ERROR_SUCCESS) return {};
    char buffer[64] = {};
    uint32_t size = sizeof buffer - 1, type = 0;
    const bool ok = reg_->queryValue(key, value, &type, reinterpret_cast<uint8_t*>(buffer), &size) == platform::ERROR_SUCCESS;
    reg_->closeKey(key);
    return ok ? std::optional<std::string>(std::string(buffer, ::strnlen(buffer, size))) : std::nullopt;
  }

  /// A wireless profile: infrastructure network `ssid` on `band` (1 b, 2 a, 3 g).
  static Values wireless(const std::string& ssid, std::optional<uint32_t> order, uint32_t band = 3,
                         uint32_t autoSwitch = 1, uint32_t ibss = 0, uint32_t adhoc = 0) {
    Values v{{"ProfileVer", sz("3.0")}, {"802.11NIC", dw(1)},       {"SSID", sz(ssid)},
             {"IBSS", dw(ibss)},        {"80211mode", dw(band)},     {"ConstructAdhoc", dw(adhoc)},
             {"Switch", dw(autoSwitch)}, {"Auth", dw(0)},            {"DHCPIP", dw(1)},
             {"Ip", dw(0)}};
    if (order) v["Order"] = dw(*order);
    return v;
  }
  /// A wired profile with a fixed address `ip` (0: DHCP).
  static Values wired(uint32_t ip, std::optional<uint32_t> order) {
    Values v{{"ProfileVer", sz("3.0")}, {"802.11NIC", dw(0)}, {"DHCPIP", dw(ip == 0 ? 1 : 0)},
             {"DHCPDNS", dw(1)},        {"Ip", dw(ip)},        {"Subnet", dw(profiles::test::ip("255.255.255.0"))},
             {"Gateway", dw(0)}};
    if (order) v["Order"] = dw(*order);
    return v;
  }

  /// The profile names of the rows, in row order.
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (int r = 0; r < list_->rowCount(); ++r) out.push_back(list_->cellText(r, profiles_->nameColumn()));
    return out;
  }
  /// The stored Order of each of `names` (-1 as 0xFFFFFFFF; none as "-").
  std::string orders(const std::vector<std::string>& keys) {
    std::string s;
    for (const auto& k : keys) {
      const auto o = dword(k, "Order");
      s += (s.empty() ? "" : " ") + (o ? std::to_string(static_cast<int32_t>(*o)) : std::string("-"));
    }
    return s;
  }

  platform::testing::TempMachineDir dir_;
  std::unique_ptr<platform::Registry> reg_;
  std::unique_ptr<platform::DataProtection> protection_;
  std::unique_ptr<common::ProgramOptions> options_;
  std::unique_ptr<profiles::ProfileStore> store_;
  std::array<AdapterEntry, 3> adapters_;
  std::atomic<AdapterEntry*> current_{nullptr};
  std::atomic<bool> probeRunning_{false};
  platform::CriticalSection listLock_{clock_, "listLock"};
  platform::Event rebuild_{clock_, true, false, "listRebuildEvent"};
  std::optional<std::vector<uint8_t>> scan_;
  std::function<void()> onQuery_;  ///< runs inside each scan-list query
  int restarts_ = 0;
  PageLog page_;
  BoxAnswers boxes_;
  std::unique_ptr<ListHost> listHost_;
  std::unique_ptr<framework::ListView> list_;
  std::unique_ptr<framework::CheckButton> enable_;
  std::unique_ptr<framework::CheckButton> disable_;
  std::unique_ptr<ProfileListView> view_;
  std::unique_ptr<profiles::ProfileList> profiles_;
};

}  // namespace qrv::ui::testing
