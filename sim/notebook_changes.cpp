/*
 * Applies changes to the simulated notebook, from direct calls or from timeline events that apply
 * maps to them. Changes to cables, adapters and networks take the world's lock, look the name up,
 * return false if it is unknown, and leave the consequences to the World. Session events, the
 * screen saver, message box answers and the binding lock go to their own objects, while power
 * events involve both the sessions and the World. Pictures and window actions go to replaceable
 * hooks.
 */
#include "sim/notebook_changes.h"

#include "platform/sessions.h"
#include "sim/scenario.h"
#include "sim/scenario_checks.h"

namespace qrv::sim {

using namespace qrv::platform;

// The caller must hold the world's lock. A negative result means an unknown id and has to be
// tested before the index is cast to size_t.
int NotebookChanges::adapter(std::string_view id) { return world_.adapterByIdLocked(id); }

bool NotebookChanges::plugCable(std::string_view id, std::string_view segment) {
  World::Lock lock(world_);
  const int a = adapter(id);
  if (a < 0 || world_.segmentLocked(segment) == nullptr) return false;
  SimAdapter& ad = world_.adaptersLocked()[static_cast<size_t>(a)];
  if (ad.setup.wireless) return false;
  // Plugging into the segment already in use succeeds without a second indication; another segment
  // is refused until the cable is unplugged.
  if (!ad.cable.empty()) return ad.cable == segment;
  ad.cable = std::string(segment);
  world_.trace().add("sim", "cable of " + ad.setup.id + " plugged into " + ad.cable);
  // Asked after the cable is set, so that link up is indicated only if the adapter is now
  // connected; the world is told of the media change in either case.
  if (ad.connected()) world_.indicateLocked(ad, true);
  world_.onMediaChangedLocked(a);
  return true;
}

bool NotebookChanges::deliverFrame(std::string_view id, std::vector<uint8_t> frame) {
  World::Lock lock(world_);
  const int a = adapter(id);
  if (a < 0 || world_.adaptersLocked()[static_cast<size_t>(a)].cable.empty()) return false;
  world_.deliverFrameLocked(a, std::move(frame));
  return true;
}

bool NotebookChanges::unplugCable(std::string_view id) {
  World::Lock lock(world_);
  const int a = adapter(id);
  if (a < 0 || world_.adaptersLocked()[static_cast<size_t>(a)].setup.wireless) return false;
  SimAdapter& ad = world_.adaptersLocked()[static_cast<size_t>(a)];
  if (ad.cable.empty()) return true;
  // Taken before the cable is cleared, since the state afterwards would not show whether a link
  // was lost; link down is indicated only for a link that was up.
  const bool was = ad.connected();
  ad.cable.clear();
  world_.trace().add("sim", "cable of " + ad.setup.id + " unplugged");
  if (was) world_.indicateLocked(ad, false);
  world_.onMediaChangedLocked(a);
  return true;
}

// The id must name an adapter the world already lists; an unknown one is not created.
bool NotebookChanges::addAdapter(std::string_view id) {
  World::Lock lock(world_);
  const int a = adapter(id);
  if (a < 0) return false;
  world_.addAdapterLocked(a);
  return true;
}

bool NotebookChanges::removeAdapter(std::string_view id) {
  World::Lock lock(world_);
  const int a = adapter(id);
  if (a < 0) return false;
  world_.removeAdapterLocked(a);
  return true;
}

bool NotebookChanges::setNetworkInRange(std::string_view ssid, bool inRange) {
  World::Lock lock(world_);
  const int n = world_.networkBySsidLocked(ssid);
  if (n < 0) return false;
  world_.setNetworkInRangeLocked(n, inRange);
  return true;
}

bool NotebookChanges::setSignal(std::string_view ssid, int32_t rssi) {
  World::Lock lock(world_);
  const int n = world_.networkBySsidLocked(ssid);
  if (n < 0) return false;
  world_.setSignalLocked(n, rssi);
  return true;
}

bool NotebookChanges::joinByOtherClient(std::string_view id, std::string_view ssid) {
  World::Lock lock(world_);
  const int a = adapter(id);
  const int n = world_.networkBySsidLocked(ssid);
  if (a < 0 || n < 0 || !world_.adaptersLocked()[static_cast<size_t>(a)].setup.wireless) return false;
  world_.joinAsClientLocked(a, n, "another wireless client");
  return true;
}

bool NotebookChanges::setRadio(std::string_view id, bool on) {
  World::Lock lock(world_);
  const int a = adapter(id);
  if (a < 0) return false;
  world_.setRadioLocked(a, on);
  return true;
}

bool NotebookChanges::setNotReady(std::string_view id, uint32_t count) {
  World::Lock lock(world_);
  const int a = adapter(id);
  if (a < 0) return false;
  // Replaces the remaining count rather than adding to it, so 0 ends the fault.
  world_.adaptersLocked()[static_cast<size_t>(a)].notReady = count;
  return true;
}

bool NotebookChanges::setDhcpServer(std::string_view segment, bool answers) {
  World::Lock lock(world_);
  if (world_.segmentLocked(segment) == nullptr) return false;
  world_.setDhcpServerLocked(segment, answers);
  return true;
}

void NotebookChanges::sessionChange(uint32_t event) { sessions_.deliverSessionChange(event); }

void NotebookChanges::powerEvent(uint32_t event) {
  // The program hears of a suspend before the links go down, and of a resume after
  // they came back up.
  if (event == kPbtApmSuspend) {
    sessions_.deliverPowerEvent(event);
    World::Lock lock(world_);
    world_.suspendLocked();
    return;
  }
  const bool resume = event == kPbtApmResumeSuspend || event == kPbtApmResumeCritical || event == kPbtApmResumeAutomatic;
  if (resume) {
    // This block releases the world's lock before the listener is called, so a listener may wait
    // for another thread that needs the world. The suspend branch gets the same by delivering
    // first and locking afterwards.
    World::Lock lock(world_);
    world_.resumeLocked();
  }
  sessions_.deliverPowerEvent(event);
}

void NotebookChanges::setScreenSaver(bool on) {
  desktop_.setScreenSaver(on);
  world_.trace().add("sim", std::string("screen saver ") + (on ? "on" : "off"));
}

bool NotebookChanges::answerMessageBox(std::string_view answer) {
  const int n = MessageBoxAnswers::numberOf(answer);
  if (n == 0) return false;
  answers_.push(n);
  return true;
}

void NotebookChanges::lockBindingConfiguration(std::string_view holder, uint32_t forMs) {
  binding_.holdByOther(holder.empty() ? std::string("another client") : std::string(holder), forMs);
}

void NotebookChanges::requestScreenshot(const std::string& label) {
  // The hook is copied under the mutex and called after its release, so it may set a new hook
  // itself without a deadlock. A call already under way can still run the old hook after
  // setScreenshotHook returned, so what that hook captures must live long enough.
  std::function<void(const std::string&)> hook;
  {
    std::lock_guard lk(hookMutex_);
    hook = screenshotHook_;
  }
  if (hook) hook(label.empty() ? std::string("shot") : label);
}

void NotebookChanges::setScreenshotHook(std::function<void(const std::string&)> hook) {
  std::lock_guard lk(hookMutex_);
  screenshotHook_ = std::move(hook);
}

void NotebookChanges::windowAction(const TimelineEvent& e) {
  // Copied and called as in requestScreenshot. The event is passed by reference, so a hook that
  // works on it later needs its own copy.
  std::function<void(const TimelineEvent&)> hook;
  {
    std::lock_guard lk(hookMutex_);
    hook = windowHook_;
  }
  if (hook) hook(e);
}

void NotebookChanges::setWindowActionHook(std::function<void(const TimelineEvent&)> hook) {
  std::lock_guard lk(hookMutex_);
  windowHook_ = std::move(hook);
}

bool NotebookChanges::apply(const TimelineEvent& e) {
  const std::string& a = e.action;
  // The comma operator turns calls without a result into true. False therefore means an unknown
  // action or a change that was refused, such as unplug for a wireless adapter.
  if (a == "screenshot") return requestScreenshot(e.label), true;
  if (isWindowAction(a)) return windowAction(e), true;
  if (a == "plug") return plugCable(e.adapter, e.segment);
  if (a == "unplug") return unplugCable(e.adapter);
  if (a == "add_adapter") return addAdapter(e.adapter);
  if (a == "remove_adapter") return removeAdapter(e.adapter);
  if (a == "network_appear") return setNetworkInRange(e.network, true);
  if (a == "network_vanish") return setNetworkInRange(e.network, false);
  if (a == "signal") return setSignal(e.network, e.rssi);
  if (a == "wzc_join") return joinByOtherClient(e.adapter, e.network);
  if (a == "radio") return setRadio(e.adapter, e.on);
  if (a == "not_ready") return setNotReady(e.adapter, e.count);
  if (a == "dhcp_server") return setDhcpServer(e.segment, e.on);
  if (a == "screen_saver") return setScreenSaver(e.on), true;
  if (a == "answer") return answerMessageBox(e.answer);
  if (a == "binding_lock") return lockBindingConfiguration(e.holder, e.forMs), true;
  // Session and power events count as applied whether or not a listener acted on them, since
  // sessionChange and powerEvent report nothing back.
  const std::pair<const char*, uint32_t> sessionEvents[] = {
      {"lock", kWtsSessionLock}, {"unlock", kWtsSessionUnlock},
      {"console_disconnect", kWtsConsoleDisconnect}, {"console_connect", kWtsConsoleConnect}};
  for (const auto& [name, code] : sessionEvents) {
    if (a == name) return sessionChange(code), true;
  }
  const std::pair<const char*, uint32_t> powerEvents[] = {
      {"suspend", kPbtApmSuspend}, {"resume", kPbtApmResumeSuspend},
      {"resume_critical", kPbtApmResumeCritical}, {"resume_automatic", kPbtApmResumeAutomatic}};
  for (const auto& [name, code] : powerEvents) {
    if (a == name) return powerEvent(code), true;
  }
  return false;
}

}  // namespace qrv::sim
