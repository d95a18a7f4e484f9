#pragma once
// The changes a timeline makes to the notebook, also callable while the program runs
// (from any thread): cables, adapters, networks, the wireless service, sessions and
// power, the screen saver, message box answers and faults. Each returns false when it
// names something the notebook does not have.

#include "sim/sim_binding_order.h"
#include "sim/message_box_answers.h"
#include "sim/sim_desktop.h"
#include "sim/sim_sessions.h"
#include "sim/world.h"
#include "sim/wireless_service.h"

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qrv::sim {

struct TimelineEvent;

class NotebookChanges {
 public:
  NotebookChanges(World& world, SimSessions& sessions, SimDesktop& desktop, MessageBoxAnswers& answers,
                  SimBindingOrder& binding)
      : world_(world), sessions_(sessions), desktop_(desktop), answers_(answers), binding_(binding) {}

  bool plugCable(std::string_view adapter, std::string_view segment);
  bool unplugCable(std::string_view adapter);
  /// Some host behind `adapter`'s cable sends it `frame` (any bytes, as a faulty or
  /// hostile host might); the adapter hears it only between BeginFrames and EndFrames.
  bool deliverFrame(std::string_view adapter, std::vector<uint8_t> frame);
  bool addAdapter(std::string_view adapter);
  bool removeAdapter(std::string_view adapter);
  bool setNetworkInRange(std::string_view ssid, bool inRange);
  bool setSignal(std::string_view ssid, int32_t rssi);
  /// The system's wireless service (or another client) puts `adapter` on `ssid`.
  bool joinByOtherClient(std::string_view adapter, std::string_view ssid);
  bool setRadio(std::string_view adapter, bool on);
  /// The next `count` requests for `adapter` answer "not ready" (21).
  bool setNotReady(std::string_view adapter, uint32_t count);
  bool setDhcpServer(std::string_view segment, bool answers);
  /// A session change (kWts* of sessions.h) to the registered listeners.
  void sessionChange(uint32_t event);
  /// A power event (kPbt* of sessions.h) to the power listener. A suspend takes every
  /// link down after the listener heard of it; a resume brings them back before.
  void powerEvent(uint32_t event);
  void setScreenSaver(bool on);
  /// Queues the answer to the next message box ("ok", "yes", ...).
  bool answerMessageBox(std::string_view answer);
  /// Another client holds the binding configuration's write lock for `forMs` (0: for ever).
  void lockBindingConfiguration(std::string_view holder, uint32_t forMs);

  /// Asks for pictures of the program's windows (the runner writes them with
  /// --screenshots); nothing happens until a hook is set.
  void requestScreenshot(const std::string& label);
  /// Sets who takes the pictures (any thread; null: nobody).
  void setScreenshotHook(std::function<void(const std::string&)> hook);
  /// Hands a window action of the timeline (click, type, ...) to whoever drives the
  /// program's windows; nothing happens until a hook is set.
  void windowAction(const TimelineEvent& e);
  /// Sets who drives the windows (any thread; null: nobody).
  void setWindowActionHook(std::function<void(const TimelineEvent&)> hook);

  /// Carries out one timeline event.
  bool apply(const TimelineEvent& e);

 private:
  int adapter(std::string_view id);

  World& world_;
  SimSessions& sessions_;
  SimDesktop& desktop_;
  MessageBoxAnswers& answers_;
  SimBindingOrder& binding_;
  std::mutex hookMutex_;
  std::function<void(const std::string&)> screenshotHook_;
  std::function<void(const TimelineEvent&)> windowHook_;
};

}  // namespace qrv::sim
