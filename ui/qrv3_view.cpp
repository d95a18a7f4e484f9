/*
 * Runs the main page: it builds the objects that apply profiles and watch the adapters, turns the
 * messages from their threads into calls on itself, and stops them at the end. Creation opens the
 * driver and builds the engine; the first update then discovers the adapters, starts the monitor
 * and launches the first applies. The objects sit in one shared holder through which their
 * callbacks find each other, while calls from them to the view pass a gate that shutdown closes.
 * Handlers check adapter pointers against the adapter table before using them, because the table
 * can change while a message waits.
 */
#include "ui/qrv3_view.h"

#include "framework/application.h"
#include "framework/message_box.h"
#include "netconfig/adapter_table.h"
#include "netconfig/tcpip_config.h"
#include "netconfig/wireless_service.h"
#include "profiles/profile_conversion.h"
#include "ui/conversion_progress.h"
#include "ui/conversion_prompt.h"
#include "ui/initializing_dialog.h"
#include "ui/view_messages.h"

#include <algorithm>

namespace qrv::ui {

using namespace qrv::framework;

namespace {
constexpr int kMsgDriverMissing = 0;
constexpr int kMsgRestrictedTip = 89;
constexpr int kMsgReopenFailed = 104;
constexpr int kMsgHelpTitle = 109;
constexpr int kMsgAnimation = 113;
constexpr int kMsgClose = 114;
constexpr int kMsgWrongVersion = 112;
constexpr int kMsgOtherClient = 117;
constexpr int kMsgContinueAnyway = 70;
constexpr int kRestrictedIcon = 173;
constexpr int kNoDeviceIcon = 128;
constexpr int kMsgNoDevices = 116;
constexpr const char* kReadyTip = "Quorvane (3.0107.0216.01)";
constexpr int kMainPane = 0xE900;
constexpr int kNoticeConversionDone = 5;

// The search is case-sensitive and accepts the name anywhere in the device string.
bool namesAnimatedAdapter(const std::string& deviceString) {
  return deviceString.find("ATI") != std::string::npos || deviceString.find("NVIDIA") != std::string::npos;
}
}  // namespace

// engine_ is initialised from the state created in the same expression, which uses context_ and
// objects_; both must therefore be declared before engine_ in the class, since members are
// initialised in declaration order.
CQRV3View::CQRV3View(Context context)
    : FormView(context.app, context.templates[common::TemplateSlot::mainView]),
      context_(context),
      objects_(std::make_shared<engine::EngineObjects>()),
      engine_(*(objects_->state = std::make_shared<engine::EngineState>(context.ports.clock, context.adapters,
                                                                        context.catalogue, context.ports.trace,
                                                                        objects_->viewGate))) {
  engine_.isAdmin = context.isAdmin;
  // The options must be loaded before the scheme is selected from them on the next line.
  context_.options.load();
  scheme_.select(context_.options.scheme.load());
}

// What the objects built here use is theirs (`g`, kept alive by their threads) or the
// program's, which outlives the view; the view itself is reached only through the gate.
void CQRV3View::buildEngine() {
  app::ProgramPorts& ports = context_.ports;
  common::ProgramOptions& options = context_.options;
  netconfig::AdapterTable& table = context_.adapters;
  const common::MessageCatalogue& catalogue = context_.catalogue;
  // The callbacks below capture this raw pointer. The holder owns the objects that store them, so
  // a captured shared_ptr would make the holder keep itself alive and it would not be freed.
  engine::EngineObjects* g = objects_.get();
  const std::shared_ptr<engine::CallGate> gate = g->viewGate;
  // Weak for the same reason: the objects are members of the holder this refers to.
  const std::weak_ptr<const void> keepAlive = objects_;
  auto text = [&catalogue](int n) { return std::string(catalogue.text(n)); };
  auto notice = [gate, this](AdapterEntry& a, std::string line) {
    gate->pass([&] { OnNotice(false, &a, std::make_unique<std::string>(std::move(line))); });
  };
  engine::EngineState* state = g->state.get();
  // Built before the machine key is opened, so it exists even when the rest is left out;
  // OnDevicePriority and OnPageNotice use priority_ without a null check and depend on this order.
  priority_ = g->priority = std::make_shared<netconfig::DevicePriority>(netconfig::DevicePriority::Ports{
      ports.bindingOrder, table, ports.trace, [&options] { return options.devPriority.load(); },
      [state] { return state->currentAdapter.load(); }, text, &state->priorityKnown});
  std::unique_ptr<platform::DataProtection> protection;
  // On failure the function ends here, leaving the store, the worker, the wireless and TCP/IP
  // steps, the probe, IP support and power saving empty. That is why the handlers test those
  // pointers before use.
  if (platform::DataProtection::open(ports.machineDir, protection) != platform::DataProtection::OpenResult::ok) {
    context_.app.traceLine("apply", "the machine key cannot be opened: no profile is applied");
    return;
  }
  g->protection = std::move(protection);
  store_ = g->store = std::make_shared<profiles::ProfileStore>(profiles::ProfileStore::Ports{
      .registry = ports.registry,
      .protection = *g->protection,
      .trace = &ports.trace,
      .adapters = [&table] { return std::span<AdapterEntry>(&table.at(0), table.count()); },
      .manualSwitch = &options.manualSwitch,
      .messageText = text});
  g->random = std::make_shared<platform::SystemRandomBytes>();
  auto exclusive = [&options] { return options.exclusiveMode.load() != 0; };
  // The worker and the wireless and TCP/IP steps need each other. The worker comes first because
  // the other two take a reference to it; its own callbacks look up g->wireless and g->tcpip when
  // called, so no apply may start before this function has finished.
  worker_ = g->worker = std::make_shared<engine::ApplyWorker>(engine::ApplyWorker::Ports{
      .engine = engine_,
      .store = *g->store,
      .priority = *g->priority,
      .options = options,
      .clock = ports.clock,
      .trace = ports.trace,
      .setNetwork = [g](AdapterEntry& a) { return g->wireless->setNetwork(a); },
      .applyTcpip = [g](AdapterEntry& a, const netconfig::TcpipSettings& s) { return g->tcpip->apply(a, s); },
      .resetToDhcp = [g](AdapterEntry& a) { return g->tcpip->resetToDhcp(a); },
      .restartRadio = [g](AdapterEntry& a) { g->wireless->restartRadio(a); },
      .tcpipCancel = context_.driver.tcpipCancelEvent(),
      .report = [gate, this](engine::ApplyRequest* r, uint32_t result) {
        // Sent to the view's window, so the result is handled in OnApplyDone on the user-interface
        // thread; the request travels as a raw pointer in wParam.
        gate->pass([&] { send(kMsgApplyDone, reinterpret_cast<WParam>(r), result); });
      },
      // The apply's own notice ("applied") is of the done kind.
      .notice = [gate, this](AdapterEntry& a, std::string line) {
        gate->pass([&] { showNotice(NoticeKind::Done, &a, std::move(line)); });
      },
      .wiredCheck = [g](AdapterEntry& a, const profiles::ProfileListEntry& e) {
        // Without a probe the check counts as passed.
        return !g->probe || g->probe->checkNetwork(a, e);
      },
      .askContinue = [gate, this] {
        // Starts as false so that a closed gate, which does not run the question, counts as a No.
        bool yes = false;
        gate->pass([&] {
          // The second button is the default, so pressing Enter answers No.
          yes = context_.app.messageBoxes().show(handle(), context_.catalogue.text(kMsgContinueAnyway), kReadyTip,
                                                 kMbYesNo | kMbIconStop | kMbDefButton2) == kIdYes;
        });
        return yes;
      },
      .owner = 0,
      .keepAlive = keepAlive,
      .viewGate = gate});
  wireless_ = g->wireless = std::make_shared<driver::WirelessControl>(driver::WirelessControl::Ports{
      context_.driver, ports.clock, *g->worker, ports.trace, *g->random, exclusive,
      [g] { g->store->markers().demoteActive(); }, [](AdapterEntry&) {}});
  tcpip_ = g->tcpip = std::make_shared<netconfig::TcpipConfig>(netconfig::TcpipConfig::Ports{
      ports.registry, ports.ipHelper, ports.commands, ports.spooler, ports.clock, ports.trace, *g->worker,
      context_.driver.tcpipCancelEvent(), [&table](AdapterEntry& e) { return table.readIpInfo(e); }, text,
      exclusive, [&options] { return options.ipSupportMode.load() != 0; }});
  probe_ = g->probe = std::make_shared<engine::WiredProbe>(engine::WiredProbe::Ports{
      .engine = engine_,
      .registry = ports.registry,
      .driver = context_.driver,
      .options = options,
      .clock = ports.clock,
      .trace = ports.trace,
      .startApply = [g](std::string_view name, AdapterEntry& a) { g->worker->start(name, a, 1); },
      .notice = notice,
      .matchWiredProfile = [g](AdapterEntry& a) { g->store->matchWiredProfile(a); },
      .showAdapterStatus = [gate, this](AdapterEntry* a) {
        // The adapter may be null here, and then no status is shown.
        gate->pass([&] {
          if (a != nullptr) showAdapterStatus(*a);
        });
      },
      .loadList = [gate, this](AdapterEntry& a) {
        gate->pass([&] {
          onPage([this, p = &a] {
            // Checked when the work runs on the page, not when it was asked for: the user may have
            // chosen another adapter in between, and its rows must not be replaced by this one's.
            if (engine_.currentAdapter.load() == p) rebuildList(*p);
          });
        });
      },
      .keepAlive = keepAlive,
      .viewGate = gate});
  ipSupport_ = g->ipSupport = std::make_shared<engine::IpSupport>(engine::IpSupport::Ports{
      .engine = engine_,
      .registry = ports.registry,
      .clock = ports.clock,
      .trace = ports.trace,
      .applyTcpip = [g](AdapterEntry& a, const netconfig::TcpipSettings& s) { return g->tcpip->apply(a, s); },
      .resetToDhcp = [g](AdapterEntry& b) { return g->tcpip->resetToDhcp(b); },
      .again = [gate, this](AdapterEntry& a) {
        // Asks for another run by posting the message that onMessage hands to OnIpSupport, which
        // checks the adapter against the table again before starting.
        gate->pass([&] { post(kMsgForeignJoin, reinterpret_cast<WParam>(&a), 0); });
      },
      .owner = 0,
      .keepAlive = keepAlive});
  powerSaving_ = g->powerSaving = std::make_shared<engine::PowerSaving>(engine::PowerSaving::Ports{
      .engine = engine_,
      .options = options,
      .clock = ports.clock,
      .trace = ports.trace,
      .releaseRadio = [g](AdapterEntry& a) { return g->wireless->releaseRadio(a); },
      .restartRadio = [g](AdapterEntry& a) { g->wireless->restartRadio(a); },
      .demoteActive = [g] { g->store->markers().demoteActive(); }});
}

CQRV3View::~CQRV3View() {
  // Normally the window's destruction ran the shutdown; a view that never got that far
  // (the driver was missing) only lets go of what it registered.
  if (sessionsRegistered_) context_.ports.sessions.unregisterSessionNotification(this);
  // Takes back the pointer to this view given in OnInitialUpdate, so no power event is delivered
  // to a destroyed object.
  context_.ports.sessions.setPowerListener(nullptr);
}

CQRV3View::CreateResult CQRV3View::OnCreate(FrameWindow& frame) {
  frame_ = &frame;
  // Without administrator rights the driver stays closed. The window is still created, but
  // OnInitialUpdate then stops after setting the tray icon and tip.
  if (context_.isAdmin) {
    MessageBoxes& boxes = context_.app.messageBoxes();
    if (!context_.driver.open()) {
      // Owner 0, since the view's own window is created only at the end of this function.
      boxes.show(0, context_.catalogue.text(kMsgDriverMissing), kErrorCaption, kMbOk | kMbIconStop);
      return CreateResult::driverMissing;
    }
    context_.app.traceLine("driver", "open");
    if (!context_.driver.checkVersion()) {
      boxes.show(0, context_.catalogue.text(kMsgWrongVersion), kErrorCaption, kMbOk | kMbIconStop);
      return CreateResult::driverVersion;
    }
  }
  // After the open: the TCP/IP step and the apply hold the channel's cancel event,
  // which exists only once the channel is open.
  buildEngine();
  return createView(frame, kMainPane, "CQRV3View") ? CreateResult::ok : CreateResult::windowFailed;
}

void CQRV3View::OnInitialUpdate(FrameWindow& frame) {
  frame.setActiveView(this);
  frame.recalcLayout();
  // The result is kept so that shutdown or the destructor unregisters only what was really
  // registered.
  sessionsRegistered_ = context_.ports.sessions.registerSessionNotification(this);
  context_.ports.sessions.setPowerListener(this);
  offerAnimationItem(frame);
  // A restricted user's session ends its setup here: no adapter discovery, no monitor and no
  // applies.
  if (!context_.isAdmin) {
    context_.tray.SetTipText(context_.catalogue.text(kMsgRestrictedTip));
    context_.tray.SetIcon(kRestrictedIcon);
    return;
  }
  // Must come before the take-over, the monitor and the first applies, which work on the entries
  // of this table.
  context_.adapters.discover();
  if (context_.options.exclusiveMode != 0) takeOverWirelessAdapters(context_.startedAtLogOn);
  context_.tray.SetTipText(kReadyTip);
  startMonitor();
  engine_.runEvent.set();
  startInitialApplies();
  attachPage();
  // The exchange lets only the first one to get here fill the selector; if the flag was already
  // set, the list is left as it is.
  if (!engine_.deviceListFilled.exchange(true)) fillDeviceCombo();
}

void CQRV3View::startMonitor() {
  using engine::monitor_message::kInfoNotice;
  using engine::monitor_message::kWarningNotice;
  // As in buildEngine, the callbacks take the raw holder pointer and a copy of the gate. The store
  // and worker passed below are null when the machine key could not be opened.
  engine::EngineObjects* g = objects_.get();
  const std::shared_ptr<engine::CallGate> gate = g->viewGate;
  monitor_ = g->monitor = std::make_shared<engine::MonitorLoop>(engine::MonitorLoop::Ports{
      .engine = engine_,
      .options = context_.options,
      .driver = context_.driver,
      .ipHelper = context_.ports.ipHelper,
      .clock = context_.ports.clock,
      .trace = context_.ports.trace,
      .store = g->store.get(),
      .worker = g->worker.get(),
      .send = [gate, this](uint32_t offset) { gate->pass([&] { send(kWmUser + offset); }); },
      .post = [gate, this](uint32_t offset, AdapterEntry* a, std::string text) {
        gate->pass([&] {
          const bool notice = offset == kInfoNotice || offset == kWarningNotice;
          // For the two notice messages the text is turned into an LParam that the receiver must
          // take back; other messages carry 0.
          const LParam l = notice ? noticeTextParam(std::move(text)) : 0;
          // When the post fails, no handler will take the text, so it is taken back and released
          // here; otherwise it would leak.
          if (!post(kWmUser + offset, reinterpret_cast<WParam>(a), l) && notice) takeNoticeText(l);
        });
      },
      .setTrayIcon = [gate, this](int icon) { gate->pass([&] { context_.tray.SetIcon(icon); }); },
      .setTrayTip = [gate, this](std::string_view tip) { gate->pass([&] { context_.tray.SetTipText(tip); }); },
      .restartRadio = [g](AdapterEntry& a) {
        // Empty when buildEngine stopped early for lack of the machine key.
        if (g->wireless) g->wireless->restartRadio(a);
      },
      .powerSavingCheck = [g](AdapterEntry& a) { return g->powerSaving && g->powerSaving->check(a); },
      .showManualSwitch = [gate, this] { gate->pass([&] { showManualSwitching(); }); },
      .keepAlive = objects_,
      .viewGate = gate});
  // Started last, once monitor_ and the holder both refer to the finished loop.
  monitor_->start();
}

void CQRV3View::startInitialApplies() {
  if (!store_ || !worker_) return;
  const bool exclusive = context_.options.exclusiveMode.load() != 0;
  const bool manual = context_.options.manualSwitch.load() != 0;
  for (size_t i = 0; i < context_.adapters.count(); ++i) {
    AdapterEntry& a = context_.adapters.at(i);
    // A wired adapter is only matched with a profile here; no apply is started for it.
    if (a.wireless == 0) {
      store_->matchWiredProfile(a);
      continue;
    }
    // Among wireless adapters, only a built-in one gets an initial apply, and only in exclusive
    // mode.
    if (a.builtIn == 0 || !exclusive) continue;
    std::string name;
    // The name comes from the first source that fits: the active marker; failing that, the
    // candidate marker in manual mode or a search in automatic mode. If the name is still empty,
    // nothing is started for the adapter.
    if (!store_->markers().readActive(name)) {
      if (manual) {
        store_->markers().readCandidate(name);
      } else {
        store_->findSwitchCandidate(a, name, -1);
      }
    }
    if (!name.empty()) worker_->start(name, a, 0);
  }
}

// Asks the service to let go of the wireless adapters. When `silently` is true, which is the case
// when started at log-on, neither the progress dialog nor the message about a failed release
// appears.
void CQRV3View::takeOverWirelessAdapters(bool silently) {
  netconfig::AdapterTable& table = context_.adapters;
  netconfig::WirelessService service(netconfig::WirelessService::Ports{
      context_.ports.services, context_.ports.clock, context_.ports.registry, context_.ports.commands,
      context_.ports.trace, [&table] {
        // Collected from the table at each call, so the service sees the adapters as they are
        // then, without the wired ones.
        std::vector<std::string> guids;
        for (size_t i = 0; i < table.count(); ++i) {
          if (table.at(i).wireless != 0) guids.push_back(netconfig::adapterGuid(table.at(i).deviceName.get()));
        }
        return guids;
      }});
  if (!service.managesOurAdapters()) return;
  const auto release = silently ? service.releaseAdapters()
                                 : service.releaseWithProgress([this](const std::function<void()>& work) {
                                     // The dialog receives the release work as a function and runs
                                     // it while it is shown, owned by the frame.
                                     CInitializingDlg(context_.app, context_.templates, work).run(frame_);
                                   });
  if (release != netconfig::WirelessService::Release::done && !silently) {
    context_.app.messageBoxes().show(0, context_.catalogue.text(kMsgOtherClient), kErrorCaption,
                                     kMbOk | kMbIconExclamation);
  }
}

void CQRV3View::offerAnimationItem(FrameWindow& frame) {
  platform::DisplayDevice first;
  // Looks at display device 0 only; a matching adapter with a higher number does not bring the
  // menu item.
  if (!context_.ports.displays.enumDisplayDevices(0, first) || !namesAnimatedAdapter(first.deviceString)) return;
  Menu* bar = frame.menu();
  Menu* option = bar != nullptr ? bar->subMenu(0) : nullptr;
  if (option == nullptr) return;
  // The item at position 1 is replaced by two: the animation item takes its place and the exit
  // command follows at 2. The check mark set below relies on the animation item being at position
  // 1.
  option->removeAt(1);
  option->insertCommand(1, kCmdAnimation, context_.catalogue.text(kMsgAnimation));
  option->insertCommand(2, kCmdAppExit, context_.catalogue.text(kMsgClose));
  option->checkPosition(1, context_.options.animateWnd != 0);
}

void CQRV3View::onSessionChange(uint32_t event, uint32_t sessionId) {
  // Posted rather than handled at once, so the work, which may open a message box or close the
  // driver, runs from the message queue and not inside the notifier's call.
  post(kWmWtsSessionChange, event, sessionId);
}

void CQRV3View::onPowerEvent(uint32_t event, uint32_t data) {
  // The system broadcasts power events to the top-level windows; the frame passes
  // them on to this view as WM_USER+16.
  if (frame_ != nullptr) frame_->post(kWmPowerBroadcast, event, data);
}

LResult CQRV3View::onMessage(uint32_t message, WParam wParam, LParam lParam) {
  // For several messages wParam is an event number or a flag, not a pointer. The cast alone does
  // no harm, but the value may be dereferenced only in the adapter cases, after a check against
  // the table.
  auto* adapter = reinterpret_cast<AdapterEntry*>(wParam);
  switch (message) {
    case kWmWtsSessionChange: OnSessionChange(static_cast<uint32_t>(wParam)); return 0;
    case kMsgApplyDone: return OnApplyDone(reinterpret_cast<engine::ApplyRequest*>(wParam), lParam);
    case kMsgOfferConversion: OnOfferConversion(); return 0;
    case kMsgInfoNotice:
    case kMsgWarningNotice:
      // Takes ownership of the text that startMonitor's post callback packed into lParam, so each
      // such message may be handled only once.
      OnNotice(message == kMsgWarningNotice, adapter, takeNoticeText(lParam));
      return 0;
    case kMsgNetworkRegained: OnNetworkRegained(adapter); return 0;
    case kMsgSwitchTimer: OnSwitchTimer(adapter); return 0;
    case kMsgPowerEvent: OnPowerEvent(static_cast<uint32_t>(wParam)); return 0;
    case kMsgCablePlugged: OnCablePlugged(adapter); return 0;
    case kMsgCableUnplugged: OnCableUnplugged(adapter); return 0;
    case kMsgForeignJoin: OnIpSupport(adapter); return 0;
    case kMsgFastestFirst:
    case kMsgShowPriority: OnDevicePriority(message); return 0;
    case kMsgPageSwitch: OnPageSwitch(wParam != 0); return 0;
    case kMsgBindingsChanged: OnBindingsChanged(); return 0;
    case kMsgRebuildList: OnRebuildList(); return 0;
    case kWmNotify: return lParam != 0 ? onNotify(*reinterpret_cast<const Notification*>(lParam)) : 0;
    default: return FormView::onMessage(message, wParam, lParam);
  }
}

void CQRV3View::traceReached(uint32_t message, const char* what) {
  context_.app.traceLine("view", "WM_USER+" + std::to_string(message - kWmUser) + " " + what + ": not handled yet");
}

LResult CQRV3View::OnApplyDone(engine::ApplyRequest* request, LParam result) {
  // Without a request, its adapter or a worker there is nothing to complete, and the result goes
  // back unchanged.
  if (request == nullptr || request->requestAdapter == nullptr || !worker_) return result;
  worker_->complete(*request, static_cast<uint32_t>(result));
  return result;
}

void CQRV3View::OnOfferConversion() {
  // Without the machine key no profile can be written in the current layout.
  if (!objects_->protection || engine_.conversionDeclined) return;
  // The dialogs wear the scheme the options name as they open, and are owned by the
  // frame, which stays disabled while they are open.
  const ColourScheme scheme(context_.options.scheme.load());
  // Falls back to the view itself when there is no frame.
  Window* owner = frame_ != nullptr ? static_cast<Window*>(frame_) : this;
  profiles::ProfileConversion conversion(profiles::ProfileConversion::Ports{
      .registry = context_.ports.registry,
      .protection = *objects_->protection,
      .clock = context_.ports.clock,
      .trace = &context_.ports.trace,
      .showPrompt = [this, owner, &scheme] {
        return ConversionPrompt(context_.app, context_.templates, scheme, context_.catalogue).ask(owner);
      },
      .showProgress = [this, owner, &scheme](const std::function<void(profiles::ConversionProgressView&)>& work) {
        return ConversionProgress(context_.app, context_.templates, scheme, work).run(owner);
      }});
  const profiles::ProfileConversion::Answer answer = conversion.ask();
  // Remembered even if the answer was also yes; the check at the top then suppresses further
  // offers while this engine state lives.
  if (answer.neverAsk) engine_.conversionDeclined = true;
  if (!answer.yes) return;
  const profiles::ConversionReport report = conversion.run();
  context_.app.traceLine("conversion", std::to_string(report.converted.size()) + " converted, " +
                                           std::to_string(report.deleted.size()) + " deleted, " +
                                           std::to_string(report.kept.size()) + " kept");
  showNotice(NoticeKind::Done, nullptr, context_.catalogue.noticeText(kNoticeConversionDone));
  // The conversion may have added or deleted profiles, so the rows shown are read again.
  OnRebuildList();
}

void CQRV3View::attachPageSwitch(FormView*& previousPage, std::function<void()> saveEditedProfile) {
  // Needs the frame that OnCreate stores. Without it no page switch is made, and OnPageSwitch then
  // ignores its requests.
  if (frame_ == nullptr) return;
  saveEditedProfile_ = std::move(saveEditedProfile);
  pageSwitch_ = std::make_unique<PageSwitch>(PageSwitch::Ports{
      .frame = *frame_,
      .previousPage = previousPage,
      .animate = [this] { return context_.options.animateWnd.load() != 0; },
      .notifyView = [this](PageNotice notice, AdapterEntry* adapter) { OnPageNotice(notice, adapter); }});
}

void CQRV3View::OnPageNotice(PageNotice notice, AdapterEntry* adapter) {
  switch (notice) {
    case PageNotice::saveProfile:
      if (saveEditedProfile_) saveEditedProfile_();
      break;
    case PageNotice::checkActiveProfile:
      // The table lookup comes before the wireless test on purpose: `adapter` may be dereferenced
      // only once it is known to be a current entry.
      if (monitor_ && adapter != nullptr && context_.adapters.indexOf(adapter) >= 0 && adapter->wireless != 0) {
        monitor_->onWirelessConnected(*adapter);
      }
      break;
    case PageNotice::toggleExclusive:
      if (monitor_) monitor_->setExclusiveMode();
      break;
    case PageNotice::showPriority:
      priority_->refreshStatus();
      break;
    case PageNotice::none:
      break;
  }
}

void CQRV3View::OnNotice(bool warning, AdapterEntry* adapter, std::unique_ptr<std::string> text) {
  showNotice(warning ? NoticeKind::Warning : NoticeKind::Info, adapter, text ? std::move(*text) : std::string());
}

void CQRV3View::showNotice(int kind, AdapterEntry* adapter, std::string text) {
  if (!context_.app.onUiThread()) {
    // The notice makes windows and timers: they belong to the user-interface thread.
    // A view gone by then (shutdown) no longer has its handle: the notice is dropped.
    Application& app = context_.app;
    // The text is moved into the closure, as the caller's copy is gone by the time it runs, and
    // the lambda is mutable so it can move the text on. The second call is on the user-interface
    // thread and takes the path below.
    app.postCall([this, &app, view = handle(), kind, adapter, t = std::move(text)]() mutable {
      if (app.fromHandle(view) == this) showNotice(kind, adapter, std::move(t));
    });
    return;
  }
  static constexpr const char* kKindNames[] = {"info", "done", "warning"};
  // A null adapter, as the conversion notice passes, or one no longer in the table gives a
  // negative index; the notice then appears without a name and the pointer is not followed.
  const int index = context_.adapters.indexOf(adapter);
  // For the trace only: kind 1 gives "done requested", and a kind outside 0 to 2 gives "other
  // requested".
  std::string line = std::string(kind >= 0 && kind <= 2 ? kKindNames[kind] : "other") + " requested";
  if (index >= 0) line += " for adapter " + std::to_string(index);
  context_.app.traceLine("notice", line + ": \"" + text + "\"");
  // Holds its own copy of the description, because the string_view passed to ShowNotice points
  // into it and needs it alive during the call.
  std::optional<std::string> name;
  if (index >= 0) name = adapter->description.get();
  context_.tray.ShowNotice(kind, text, name ? std::optional<std::string_view>(*name) : std::nullopt);
}

void CQRV3View::OnNetworkRegained(AdapterEntry* adapter) {
  // The message may have waited in the queue while OnBindingsChanged read the table anew, so the
  // pointer is looked up before it is followed.
  if (monitor_ && context_.adapters.indexOf(adapter) >= 0) monitor_->onWirelessConnected(*adapter);
}

void CQRV3View::OnSwitchTimer(AdapterEntry* adapter) {
  if (monitor_ && context_.adapters.indexOf(adapter) >= 0) monitor_->onSwitchTimer(*adapter);
}

void CQRV3View::OnPowerEvent(uint32_t event) {
  if (monitor_) monitor_->onPowerEvent(event);
}

void CQRV3View::OnCablePlugged(AdapterEntry* adapter) {
  if (adapter == nullptr || context_.adapters.indexOf(adapter) < 0) return;
  // The probe is absent when buildEngine stopped at the machine key; the event is then only
  // traced.
  if (!probe_) {
    traceReached(kMsgCablePlugged, "cable plugged (no profile store)");
    return;
  }
  probe_->onCablePluggedIn(*adapter);
}

void CQRV3View::OnCableUnplugged(AdapterEntry* adapter) {
  if (adapter == nullptr || context_.adapters.indexOf(adapter) < 0) return;
  if (probe_) probe_->onCableUnplugged(*adapter);
}

void CQRV3View::OnIpSupport(AdapterEntry* adapter) {
  // The adapter must still be one of the table's: a binding change may have come first.
  if (!ipSupport_ || shutDown_ || context_.adapters.indexOf(adapter) < 0) return;
  ipSupport_->start(*adapter);
}

void CQRV3View::OnDevicePriority(uint32_t message) {
  if (message == kMsgFastestFirst) {
    priority_->applyLinkSpeedPolicy();
  } else {
    priority_->refreshStatus();
  }
}

void CQRV3View::OnPageSwitch(bool mainPage) {
  // Returns when the wanted page is already up. With the main page showing, the flag is false, so
  // a request for the main page (true) differs from it and is dropped, while one for the no-device
  // page (false) goes on.
  if (!pageSwitch_ || mainPage != engine_.noDevicePageShown.load()) return;
  FormView* page = mainPage ? this : pageSwitch_->find(kNoDevicePageKey);
  // The flag below changes only after the page was really shown, so a failed switch can be asked
  // for again.
  if (page == nullptr || !pageSwitch_->show(page, PageNotice::none, nullptr, kFadeInPlace)) return;
  engine_.noDevicePageShown = !mainPage;
  context_.app.traceLine("view", mainPage ? "the main page is shown" : "the no-device page is shown");
}

void CQRV3View::OnBindingsChanged() {
  // Pointers into the table stay valid only while their adapters keep their slots.
  engine_.previousAdapter = nullptr;
  context_.adapters.discover();
  if (context_.adapters.count() == 0) {
    context_.tray.SetIcon(kNoDeviceIcon);
    context_.tray.SetTipText(context_.catalogue.text(kMsgNoDevices));
  }
  // Compared after the new discovery: the current adapter is kept if it is still in the table and
  // cleared if not, before the selector is filled again.
  AdapterEntry* current = engine_.currentAdapter.load();
  if (current != nullptr && context_.adapters.indexOf(current) < 0) engine_.currentAdapter = nullptr;
  // The selector starts again at item 0 (no fader while enumerating).
  engine_.enumerating = true;
  fillDeviceCombo();
  engine_.enumerating = false;
}

void CQRV3View::OnRebuildList() {
  if (AdapterEntry* a = engine_.currentAdapter.load(); a != nullptr && context_.adapters.indexOf(a) >= 0) {
    rebuildList(*a);
  }
}

void CQRV3View::OnSessionChange(uint32_t event) {
  if (!context_.isAdmin) return;
  switch (event) {
    case platform::kWtsConsoleConnect:
      // Must be cleared before onUnlock, which returns at once while the console counts as
      // disconnected.
      engine_.consoleDisconnected = false;
      onUnlock();
      break;
    case platform::kWtsSessionUnlock:
      onUnlock();
      break;
    case platform::kWtsConsoleDisconnect:
      // The driver is left as it is; the flag only makes a following unlock do nothing until the
      // console connects again.
      engine_.consoleDisconnected = true;
      break;
    case platform::kWtsSessionLock:
      // Order matters: the selector is disabled and the run event reset before the device is
      // closed, so that work is held back before the device goes away. onUnlock goes the other way
      // round.
      deviceSelectorEnabled_ = false;
      surface_.enable(page_id::kDeviceCombo, false);
      engine_.runEvent.reset();
      context_.driver.closeDevice();
      context_.app.traceLine("driver", "closed (session locked)");
      break;
    default:
      break;
  }
}

void CQRV3View::onUnlock() {
  // An unlock in a session without the console leaves the device closed; the later console connect
  // calls this again and reopens it.
  if (engine_.consoleDisconnected) return;
  // Without the driver the program cannot go on, so a failed reopening ends it with exit code -1
  // after the message.
  if (!context_.driver.reopenDevice()) {
    context_.app.messageBoxes().show(handle(), context_.catalogue.text(kMsgReopenFailed), "Quorvane", kMbOk);
    context_.app.postQuit(-1);
    return;
  }
  context_.app.traceLine("driver", "reopened");
  // Signalled by hand as if the bindings had changed, since the adapters may no longer be the same
  // after the time the device was closed.
  if (auto binding = context_.driver.bindingChangeEvent()) binding->set();
  // Set only once the device is open again, so that work released by the event finds an open
  // driver.
  engine_.runEvent.set();
  deviceSelectorEnabled_ = true;
  surface_.enable(page_id::kDeviceCombo, true);
}

void CQRV3View::onDestroy() {
  // The engine's threads stop touching the page before they are stopped.
  detachPage();
  // Must run before the base class handles the destruction, because the stops still handle
  // messages sent to this window.
  shutdown();
  FormView::onDestroy();
}

// Calls `step` in short slices until it reports success or `boundMs` has passed, handling queued
// work before each one. Returns true if the step finished in time.
bool CQRV3View::waitHandlingQueue(uint32_t boundMs, const engine::StepWait& step) {
  platform::Clock& clock = context_.ports.clock;
  const uint64_t until = clock.monotonicMs() + boundMs;
  for (;;) {
    context_.app.handleQueued();
    const uint64_t now = clock.monotonicMs();
    // The slice is the time left, capped at kStopStepMs. With a bound of 250 ms and slices of 100,
    // the waits would be 100, 100, 50 and then 0.
    const auto left = static_cast<uint32_t>(now < until ? std::min<uint64_t>(until - now, kStopStepMs) : 0);
    // Asked once more even when no time is left, so something that ended right at the deadline
    // still counts, and a bound of 0 amounts to a single check.
    if (step(left)) return true;
    if (left == 0) return false;
  }
}

void CQRV3View::shutdown() {
  if (shutDown_) return;
  // Set before the waits below, which handle queued work and could lead back here; it also makes
  // OnIpSupport refuse new runs from now on.
  shutDown_ = true;
  engine_.runEvent.reset();
  // Every stop waits the same way: this thread goes on handling what the threads hand
  // it (a sent message, a tray tip) while it waits for them. A thread still running
  // after its bound is left to end on its own, holding the engine's objects.
  const engine::StopWait wait = [this](uint32_t boundMs, const engine::StepWait& step) {
    return waitHandlingQueue(boundMs, step);
  };
  // The monitor first: it starts applies and hands work to this thread.
  if (monitor_ && !monitor_->stop(kMonitorStopMs, wait)) context_.app.traceLine("monitor", "still running at shutdown");
  // The wired probe ends within its grace; no probe starts after this.
  if (probe_ && !probe_->end(wait)) context_.app.traceLine("probe", "the probe is still running at shutdown");
  // Applies still running end without reporting; none starts after this.
  if (worker_ && !worker_->stop(kWorkerStopMs, wait)) {
    // Only traced: shutdown goes on, and the worker's thread keeps the objects it uses alive
    // through the shared holder.
    context_.app.traceLine("apply", "a worker is still running at shutdown");
  }
  if (ipSupport_ && !ipSupport_->stop(kWorkerStopMs, wait)) {
    context_.app.traceLine("ipsupport", "a run is still working at shutdown");
  }
  // From here on nothing a thread hands the view reaches it; a call already inside
  // comes out before the view goes on.
  const std::shared_ptr<engine::CallGate> gate = objects_->viewGate;
  gate->close();
  platform::Clock& clock = context_.ports.clock;
  // Queued work is handled between the checks because a thread inside the gate may be waiting for
  // this very thread to answer its message; sleeping alone would then not let it out.
  if (!waitHandlingQueue(kMonitorStopMs, [&gate, &clock](uint32_t ms) {
        if (!gate->idle()) clock.sleep(ms);
        return gate->idle();
      })) {
    context_.app.traceLine("view", "a thread is still inside a call to the view at shutdown");
  }
  // Closed only after the monitor, probe, applies and IP support were asked to stop, since they
  // work through the driver. For a restricted user it was not opened.
  if (context_.isAdmin && context_.driver.isOpen()) {
    context_.driver.close();
    context_.app.traceLine("driver", "closed");
  }
  context_.options.save();
  if (sessionsRegistered_) context_.ports.sessions.unregisterSessionNotification(this);
  // Cleared so that the destructor does not unregister a second time.
  sessionsRegistered_ = false;
  context_.ports.sessions.setPowerListener(nullptr);
  // "HH Parent" is the window class of HTML Help; the title from the catalogue picks out this
  // program's help window from those of others. It is asked to close so that it does not stay open
  // after the program.
  if (Window* help = context_.app.findWindow("HH Parent", std::string(context_.catalogue.text(kMsgHelpTitle)))) {
    help->send(kWmClose);
  }
}

}  // namespace qrv::ui
