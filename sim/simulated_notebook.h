#pragma once
// The simulated notebook: everything a scenario describes, built on a given clock,
// registry store, handle table and trace, running on its own thread. It exposes each
// platform port the program uses and the changes of the timeline as calls.
//
// Ownership: the notebook keeps references to the clock, registry, handle table and
// trace, which must outlive it. Device handles opened through deviceFiles() must be
// closed before the notebook is destroyed. Destroy it on a thread registered with the
// clock (it joins its thread).

#include "platform/binding_order.h"
#include "platform/command_process.h"
#include "platform/data_protection.h"
#include "platform/device_file.h"
#include "platform/handle_table.h"
#include "platform/ip_helper.h"
#include "platform/registry.h"
#include "platform/service_manager.h"
#include "platform/trace.h"
#include "sim/notebook_changes.h"
#include "sim/scenario.h"
#include "sim/scheduler.h"
#include "sim/service_states.h"
#include "sim/sim_binding_order.h"
#include "sim/sim_command_processes.h"
#include "sim/sim_device_file.h"
#include "sim/message_box_answers.h"
#include "sim/sim_desktop.h"
#include "sim/sim_display_devices.h"
#include "sim/sim_machine_facts.h"
#include "sim/sim_sessions.h"
#include "sim/sim_spooler.h"
#include "sim/sim_ip_helper.h"
#include "sim/sim_service_manager.h"
#include "sim/wireless_service.h"
#include "sim/world.h"

#include <atomic>
#include <memory>

namespace qrv::sim {

class SimulatedNotebook {
 public:
  /// Builds the notebook of `scenario` (which must have loaded without error), writes
  /// the machine's registry values (in one registry transaction) and starts it. The
  /// timeline waits for startTimeline(). At the machine directory's first start the
  /// scenario's stored profiles and options are written too, KeyData sealed with
  /// `protection` (null: written plain).
  SimulatedNotebook(const Scenario& scenario, platform::Clock& clock, platform::Registry& registry,
                    platform::HandleTable& handles, platform::Trace& trace,
                    const platform::DataProtection* protection = nullptr);
  ~SimulatedNotebook();
  SimulatedNotebook(const SimulatedNotebook&) = delete;
  SimulatedNotebook& operator=(const SimulatedNotebook&) = delete;

  // ---- The ports.
  platform::DeviceFiles& deviceFiles() { return deviceFiles_; }
  platform::IpHelper& ipHelper() { return ipHelper_; }
  platform::CommandProcesses& commands() { return commands_; }
  platform::BindingOrder& bindingOrder() { return bindingOrder_; }
  platform::Spooler& spooler() { return spooler_; }
  platform::ServiceManager& serviceManager() { return serviceManager_; }
  platform::Sessions& sessions() { return sessions_; }
  platform::DisplayDevices& displayDevices() { return displayDevices_; }
  platform::Desktop& desktop() { return desktop_; }
  platform::MachineFacts& machineFacts() { return machineFacts_; }

  /// Starts the timeline: each entry's `at_ms` counts from now. The runner calls it once
  /// the program's windows exist, so a slow start-up loses none of the early entries.
  /// Later calls do nothing.
  void startTimeline();

  /// The changes of the timeline, callable while running.
  NotebookChanges& changes() { return changes_; }
  /// The answer a headless run gives to the next message box, if one was queued.
  std::optional<int> takeMessageBoxAnswer() { return answers_.take(); }

  const Scenario& scenario() const { return scenario_; }
  uint64_t seed() const { return scenario_.seed; }
  /// For tests: the world itself.
  World& world() { return world_; }

 private:
  void writeMachineRegistry(const platform::DataProtection* protection);

  const Scenario scenario_;
  platform::Trace& trace_;
  Scheduler scheduler_;
  World world_;
  ServiceStates services_;
  WirelessService wirelessService_;
  SimDeviceFiles deviceFiles_;
  SimIpHelper ipHelper_;
  SimCommandProcesses commands_;
  SimBindingOrder bindingOrder_;
  SimSpooler spooler_;
  SimServiceManager serviceManager_;
  SimSessions sessions_;
  SimDisplayDevices displayDevices_;
  SimDesktop desktop_;
  SimMachineFacts machineFacts_;
  MessageBoxAnswers answers_;
  NotebookChanges changes_;
  std::atomic<bool> timelineStarted_{false};
};

}  // namespace qrv::sim
