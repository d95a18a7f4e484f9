#include "app/qrv3_app.h"

#include "framework/application.h"
#include "framework/message_box.h"
#include "ui/popup_notice.h"
#include "ui/scan_dialog.h"
#include "ui/settings_page.h"
#include "ui/tcpip_page.h"
#include "ui/view_messages.h"
#include "ui/wireless_page.h"
#include "netconfig/wireless_service.h"
#include "ui/no_device_page.h"

#include <algorithm>
#include <cstdio>

namespace qrv::app {

using namespace qrv::framework;

namespace {
constexpr int32_t kParkedBelow = -1000;

// The wireless profiles as the profile list shows them, in list order, for the wireless
// page's "Registered Profile" column.
std::vector<profiles::ProfileListEntry> wirelessListEntries(const profiles::ProfileStore* store) {
  std::vector<std::pair<uint32_t, profiles::ProfileListEntry>> rows;
  if (store == nullptr) return {};
  for (const auto& stored : store->storedProfiles()) {
    profiles::ListValues v;
    if (store->readForList(stored.name, 1, v) != profiles::ListRead::listed) continue;
    profiles::ProfileListEntry e;
    e.name = stored.name;
    e.order = static_cast<int32_t>(v.order);
    e.ssid = v.ssid;
    e.isWireless = 1;
    e.autoSwitch = v.autoSwitch;
    e.unordered = v.constructAdhoc;
    e.bandOrIp = v.band;
    e.ibssOrGateway = v.ibss;
    rows.emplace_back(v.order, std::move(e));
  }
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<profiles::ProfileListEntry> entries;
  for (auto& r : rows) entries.push_back(std::move(r.second));
  return entries;
}
}  // namespace

CQRV3App::CQRV3App(Application& app, ProgramPorts& ports)
    : app_(app),
      ports_(ports),
      options_(ports.registry),
      driver_({ports.clock, ports.devices, ports.services, ports.handles}),
      adapters_({driver_, ports.registry, ports.ipHelper, ports.bindingOrder, ports.trace,
                 [this](int n) { return std::string(catalogue_ ? catalogue_->text(n) : ""); }}),
      effects_(ports.programDir) {
  // A driver opened anew knows nothing of the adapters found before.
  driver_.setOnOpened([this] { adapters_.resetCount(); });
}

CQRV3App::~CQRV3App() { ExitInstance(); }

bool CQRV3App::startedFromRunEntry(const std::string& commandLine) {
  return commandLine.find(common::StartWithWindows::kAutostartFlag) != std::string::npos;
}

bool CQRV3App::takeInstanceMutex() {
  using platform::NamedMutex;
  const NamedMutex::Result r = NamedMutex::acquire(ports_.machineDir, kInstanceMutexName, instanceMutex_);
  if (r == NamedMutex::Result::alreadyHeld) {
    // Only an administrator's second start brings the first window forward.
    if (isAdmin_) {
      platform::InstanceListener::send(ports_.machineDir, kInstanceMutexName,
                                       platform::InstanceListener::Request::bringForward);
    }
    return false;
  }
  if (r == NamedMutex::Result::acquired) {
    std::string why;
    instanceListener_ = platform::InstanceListener::start(
        ports_.machineDir, kInstanceMutexName,
        [this](platform::InstanceListener::Request) { app_.postCall([this] { bringForward(); }); }, &why,
        platform::InstanceListener::Commands{
            commandFrameRules(),
            [this](const std::string& request) {
              return answerFrame(request, [this](const std::vector<std::string>& w) { return askProgram(w); });
            }});
    if (!instanceListener_) {
      // The run goes on; only a second start can no longer bring this one forward.
      ports_.trace.add("instance", "no single-instance socket: " + why);
      std::fprintf(stderr, "quorvane: a second start cannot reach this one: %s\n", why.c_str());
    }
  }
  return true;
}

std::optional<CommandAnswer> CQRV3App::askProgram(const std::vector<std::string>& words) {
  std::shared_ptr<CommandGate> gate = commandGate_;
  std::optional<CommandAnswer> answer = gate->ask(
      [this, gate, words](CommandService::Reply reply) {
        app_.postCall([this, gate, words, reply] {
          // Queued before the shutdown closed the gate: the program is gone.
          if (gate->closed()) return;
          if (!commands_) return reply(CommandAnswer{kExitFailed, "quorvane: the program is still starting\n"});
          commands_->handle(words, reply);
        });
      },
      kCommandAnswerMs);
  // The shutdown ended the wait: that is what the asker is told.
  if (!answer && gate->closed()) return CommandAnswer{kExitFailed, "quorvane: the program ended before it answered\n"};
  return answer;
}

void CQRV3App::bringForward() {
  Window* main = app_.findWindow("", std::string(kMainWindowTitle));
  if (main == nullptr) return;
  const Rect r = main->rect();
  if (r.left < kParkedBelow && r.top < kParkedBelow) main->move(centredOnScreen(app_.screenRect(), r));
  main->show(ShowCommand::Default);
  main->setForeground();
}

StartResult CQRV3App::InitInstance() {
  isAdmin_ = ports_.facts.isAdministrator();
  if (!takeInstanceMutex()) return StartResult::secondInstance;
  if (isAdmin_) netconfig::WirelessService(ports_.services, ports_.clock).waitUntilSettled();

  const common::Language language = common::languageForLocale(ports_.facts.localeId());
  templates_ = std::make_unique<common::DialogTemplateTable>(language);
  catalogue_ = std::make_unique<common::MessageCatalogue>(language, options_.disablePopup);

  const StartResult made = createMainWindows(language);
  if (made != StartResult::running) return made;
  if (!createPages()) return StartResult::failed;
  if (isAdmin_ && !startedFromRunEntry(ports_.commandLine)) {
    frame_->centre();
    frame_->show(ShowCommand::Normal);
  }
  return StartResult::running;
}

StartResult CQRV3App::createMainWindows(common::Language language) {
  tray_ = std::make_unique<ui::CSystemTray>(
      ui::CSystemTray::Context{app_, *catalogue_, options_, isAdmin_, ports_.facts.osMajorVersion()});
  frame_ = std::make_unique<CMainFrame>(CMainFrame::Context{app_, *catalogue_, *templates_, *tray_, isAdmin_,
                                                            ports_.programDir, effects_, ports_.displays});
  if (!frame_->Create(language == common::Language::Korean ? 128 : 129)) return StartResult::failed;
  view_ = std::make_unique<ui::CQRV3View>(
      ui::CQRV3View::Context{app_, ports_, *catalogue_, *templates_, options_, driver_, adapters_, *tray_, isAdmin_,
                             startedFromRunEntry(ports_.commandLine)});
  if (view_->OnCreate(*frame_) != ui::CQRV3View::CreateResult::ok) return StartResult::failed;
  frame_->attach(&options_, view_.get(), [this](int key) { switchToPage(key); });
  view_->attachPageSwitch(frame_->previousPage(), [this] { saveEditedProfile(); });
  frame_->setOnExclusiveSwitch([this] { switchExclusiveMode(); });
  view_->OnInitialUpdate(*frame_);
  commands_ = std::make_unique<CommandService>(view_.get(), options_, ports_.clock);
  if (engine::ApplyWorker* worker = view_->applyWorker()) {
    worker->setOnCompleted([this](const engine::ApplyRequest& r, uint32_t result) {
      if (commands_) commands_->applyCompleted(r, result);
    });
  }
  return StartResult::running;
}

void CQRV3App::switchExclusiveMode() {
  const bool on = options_.exclusiveMode.load() == 0;
  // Turned on, the adapters are first taken from the system's wireless service; then
  // the monitor turns the mode over and applies (or tells the page why not).
  if (on && view_) view_->takeOverWirelessAdapters(false);
  if (engine::MonitorLoop* monitor = view_ ? view_->monitor() : nullptr) {
    monitor->setExclusiveMode();
  } else {
    options_.exclusiveMode = on ? 1 : 0;  // no monitor runs (a restricted user)
  }
}

bool CQRV3App::createPages() {
  const ui::PageSpec* specs[] = {&ui::kWirelessPage, &ui::kTcpIpPage, &ui::kSettingsPage, &ui::kNoDevicePage};
  const ui::ColourScheme& scheme = view_->scheme();
  startWithWindows_ = std::make_unique<common::StartWithWindows>(ports_.registry, ports_.facts.programPath());
  for (size_t i = 0; i < pages_.size(); ++i) {
    if (specs[i] == &ui::kNoDevicePage) {
      pages_[i] = std::make_unique<ui::NoDevicePage>(app_, *templates_, scheme, *catalogue_);
    } else if (specs[i] == &ui::kSettingsPage) {
      pages_[i] = std::make_unique<ui::SettingsPage>(ui::SettingsPage::Context{
          app_, *templates_, *catalogue_, options_, *startWithWindows_, scheme,
          // Notification 4 (the priority line shown again) reaches the view through the switch.
          {.go = [this](ui::Page* page, int notification, int fadeStyle) { goToPage(page, notification, fadeStyle); },
           .isActive = [this](const ui::Page* page) { return frame_ && frame_->activeView() == page; }}});
    } else if (specs[i] == &ui::kWirelessPage) {
      pages_[i] = std::make_unique<ui::WirelessPage>(ui::WirelessPage::Context{
          app_, *templates_, *catalogue_, scheme, driver_, [this] { return view_->wirelessControl(); },
          [this](driver::AdapterEntry& adapter) {
            // Back to its profile unless the adapter is still on that network.
            if (view_) view_->post(ui::kMsgNetworkRegained, reinterpret_cast<framework::WParam>(&adapter), 0);
          },
          // Null names the main page here (Cancel), not the previous one.
          {.go = [this](ui::Page* page, int notification, int fadeStyle) {
             goToPage(page != nullptr ? static_cast<framework::FormView*>(page) : view_.get(), notification, fadeStyle);
           },
           .next =
               [this](profiles::ProfileRecord& record, ui::Page* back) {
                 if (auto* tcpip = dynamic_cast<ui::TcpIpPage*>(page(ui::kTcpIpPage.key))) tcpip->open(record, back);
               }}});
    } else if (specs[i] == &ui::kTcpIpPage) {
      pages_[i] = std::make_unique<ui::TcpIpPage>(ui::TcpIpPage::Context{
          app_, *templates_, *catalogue_, ports_.registry, ports_.ipHelper, ports_.spooler, view_->profileStore(),
          // Notification 1 (save the edited profile) reaches the view, which hands it back here.
          // Null names the main page here, not the previous one.
          scheme, {.go = [this](ui::Page* page, int notification, int fadeStyle) {
            goToPage(page != nullptr ? static_cast<framework::FormView*>(page) : view_.get(), notification, fadeStyle);
          }}});
    } else {
      pages_[i] = std::make_unique<ui::Page>(app_, *templates_, *specs[i]);
    }
    if (!pages_[i]->createIn(*frame_)) return false;
    pages_[i]->OnInitialUpdate();
  }
  // The main page's Add, Edit and Enter open the editor; its hidden gesture the Inspector.
  view_->setEditorOpener([this](profiles::EditorPage, profiles::ProfileRecord& record,
                                const std::vector<const profiles::ProfileListEntry*>&) { editProfile(record); });
  view_->setInspectorOpener([this](driver::AdapterEntry& adapter) {
    driver::WirelessControl* wireless = view_->wirelessControl();
    if (wireless == nullptr) return;  // without the machine key the engine has no wireless control
    ui::runWirelessInspector({app_, *catalogue_, *templates_, view_->scheme(), driver_, *wireless}, adapter,
                             view_.get());
  });
  return true;
}

ui::Page* CQRV3App::page(int key) const {
  for (const auto& p : pages_) {
    if (p && p->spec().key == key) return p.get();
  }
  return nullptr;
}

void CQRV3App::switchToPage(int key) {
  // The Setting command fills the settings page, which then asks to be shown.
  if (key == ui::kSettingsPage.key) {
    if (auto* settings = dynamic_cast<ui::SettingsPage*>(page(key))) {
      settings->show();
      return;
    }
  }
  showPage(key);
}

void CQRV3App::editProfile(const profiles::ProfileRecord& record) {
  editorRecord_ = record;
  if (editorRecord_.wireless.wireless != 0) {
    auto* wireless = dynamic_cast<ui::WirelessPage*>(page(ui::kWirelessPage.key));
    if (wireless == nullptr) return;
    // The page scans with, and marks, the adapter itself; the record keeps its copy.
    driver::AdapterEntry* live = nullptr;
    const std::string device = editorRecord_.wireless.deviceName.get();
    for (size_t i = 0; i < adapters_.count(); ++i) {
      if (adapters_.at(i).deviceName.equals(device)) live = &adapters_.at(i);
    }
    wireless->open(editorRecord_, live != nullptr ? *live : editorRecord_.wireless,
                   wirelessListEntries(view_ ? view_->profileStore() : nullptr));
    return;
  }
  auto* tcpip = dynamic_cast<ui::TcpIpPage*>(page(ui::kTcpIpPage.key));
  if (tcpip == nullptr) return;
  tcpip->open(editorRecord_, nullptr);
}

void CQRV3App::saveEditedProfile() {
  profiles::ProfileStore* store = view_ ? view_->profileStore() : nullptr;
  if (store == nullptr) return;
  if (store->save(editorRecord_) == profiles::ProfileStore::SaveResult::writeFailed) {
    app_.messageBoxes().show(frame_ ? frame_->handle() : 0, catalogue_->text(profiles::message::kWriteError), ui::kErrorCaption,
                             framework::kMbOk | framework::kMbIconExclamation);
    return;
  }
  // The saved notice, then the list shows the profile.
  std::string notice = catalogue_->noticeText(profiles::kNoticeSaved);
  if (const size_t at = notice.find("%s"); at != std::string::npos) notice.replace(at, 2, editorRecord_.name);
  if (tray_) tray_->ShowNotice(ui::NoticeKind::Done, notice, std::nullopt);
  if (view_) view_->send(ui::kMsgRebuildList, 0, 0);
}

void CQRV3App::goToPage(framework::FormView* page, int notification, int fadeStyle) {
  if (!view_ || !view_->pageSwitch()) return;
  view_->pageSwitch()->show(page, static_cast<ui::PageNotice>(notification), nullptr, fadeStyle);
}

void CQRV3App::showPage(int key) {
  if (!view_ || !view_->pageSwitch()) return;
  ui::PageSwitch& pages = *view_->pageSwitch();
  // A deeper page drifts the page left out to the left; the way back to the right.
  const bool back = key == ui::kMainPageKey;
  pages.show(pages.find(key), ui::PageNotice::none, nullptr, back ? ui::kFadeDriftRight : ui::kFadeDriftLeft);
}

void CQRV3App::ExitInstance() {
  // The frame's destruction destroys its views; the main view's shutdown runs there.
  commandGate_->close();
  instanceListener_.reset();
  if (view_ && view_->applyWorker()) view_->applyWorker()->setOnCompleted(nullptr);
  commands_.reset();
  if (frame_) frame_->destroy();
  for (auto& p : pages_) p.reset();
  view_.reset();
  frame_.reset();
  tray_.reset();
  instanceMutex_.reset();
}

}  // namespace qrv::app
