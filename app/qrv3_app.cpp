#include "app/qrv3_app.h"

#include "framework/application.h"
#include "framework/message_box.h"
#include "ui/settings_page.h"
#include "ui/tcpip_page.h"
#include "ui/view_messages.h"
#include "netconfig/wireless_service.h"

#include <cstdio>

namespace qrv::app {

using namespace qrv::framework;

namespace {
constexpr int32_t kParkedBelow = -1000;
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
  return commandLine.find(StartWithWindows::kAutostartFlag) != std::string::npos;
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
  return gate->ask(
      [this, gate, words](CommandService::Reply reply) {
        app_.postCall([this, gate, words, reply] {
          // Queued before the shutdown closed the gate: the program is gone.
          if (gate->closed()) return;
          if (!commands_) return reply(CommandAnswer{kExitFailed, "quorvane: the program is still starting\n"});
          commands_->handle(words, reply);
        });
      },
      kCommandAnswerMs);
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

  const Language language = languageForLocale(ports_.facts.localeId());
  templates_ = std::make_unique<DialogTemplateTable>(language);
  catalogue_ = std::make_unique<MessageCatalogue>(language, options_.disablePopup);

  const StartResult made = createMainWindows(language);
  if (made != StartResult::running) return made;
  if (!createPages()) return StartResult::failed;
  if (isAdmin_ && !startedFromRunEntry(ports_.commandLine)) {
    frame_->centre();
    frame_->show(ShowCommand::Normal);
  }
  return StartResult::running;
}

StartResult CQRV3App::createMainWindows(Language language) {
  tray_ = std::make_unique<ui::CSystemTray>(
      ui::CSystemTray::Context{app_, *catalogue_, options_, isAdmin_, ports_.facts.osMajorVersion()});
  frame_ = std::make_unique<CMainFrame>(CMainFrame::Context{app_, *catalogue_, *templates_, *tray_, isAdmin_,
                                                            ports_.programDir, effects_, ports_.displays});
  if (!frame_->Create(language == Language::Korean ? 128 : 129)) return StartResult::failed;
  view_ = std::make_unique<ui::CQRV3View>(
      ui::CQRV3View::Context{app_, ports_, *catalogue_, *templates_, options_, driver_, adapters_, *tray_, isAdmin_,
                             startedFromRunEntry(ports_.commandLine)});
  if (view_->OnCreate(*frame_) != ui::CQRV3View::CreateResult::ok) return StartResult::failed;
  frame_->attach(&options_, view_.get(), [this](int key) { switchToPage(key); });
  frame_->setOnExclusiveOn([this] { view_->takeOverWirelessAdapters(false); });
  view_->OnInitialUpdate(*frame_);
  commands_ = std::make_unique<CommandService>(view_.get(), options_, ports_.clock);
  if (engine::ApplyWorker* worker = view_->applyWorker()) {
    worker->setOnCompleted([this](const engine::ApplyRequest& r, uint32_t result) {
      if (commands_) commands_->applyCompleted(r, result);
    });
  }
  return StartResult::running;
}

bool CQRV3App::createPages() {
  const ui::PageSpec* specs[] = {&ui::kWirelessPage, &ui::kTcpIpPage, &ui::kSettingsPage, &ui::kNoDevicePage};
  scheme_.select(options_.scheme.load());
  startWithWindows_ = std::make_unique<StartWithWindows>(ports_.registry, ports_.facts.programPath());
  for (size_t i = 0; i < pages_.size(); ++i) {
    if (specs[i] == &ui::kSettingsPage) {
      pages_[i] = std::make_unique<ui::SettingsPage>(ui::SettingsPage::Context{
          app_, *templates_, *catalogue_, options_, *startWithWindows_, scheme_,
          {.go = [this](ui::Page* page, int notification, int) {
             // Notification 4: the priority line is shown again on the way back.
             if (notification == 4 && view_) view_->send(ui::kMsgShowPriority, 0, 0);
             showPage(page != nullptr ? page->spec().key : previousPage_);
           },
           .isActive = [this](const ui::Page* page) { return page->spec().key == activePage_; }}});
    } else if (specs[i] == &ui::kTcpIpPage) {
      pages_[i] = std::make_unique<ui::TcpIpPage>(ui::TcpIpPage::Context{
          app_, *templates_, *catalogue_, ports_.registry, ports_.ipHelper, ports_.spooler, view_->profileStore(),
          scheme_, {.go = [this](ui::Page* page, int notification, int) {
            if (notification == 1) saveEditedProfile();
            showPage(page != nullptr ? page->spec().key : ui::kMainPageKey);
          }}});
    } else {
      pages_[i] = std::make_unique<ui::Page>(app_, *templates_, *specs[i]);
    }
    if (!pages_[i]->createIn(*frame_)) return false;
    pages_[i]->OnInitialUpdate();
  }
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
  }
}

void CQRV3App::showPage(int key) {
  if (!frame_) return;
  if (key != activePage_) {
    previousPage_ = activePage_;
    activePage_ = key;
  }
  if (key == ui::kMainPageKey) {
    frame_->setActiveView(view_.get());
  } else if (ui::Page* p = page(key)) {
    frame_->setActiveView(p);
  }
  frame_->recalcLayout();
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
