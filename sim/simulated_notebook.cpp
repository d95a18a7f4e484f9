/*
 * Builds the simulated machine from a scenario, fills its registry and starts its parts, then
 * queues the timeline when asked. Control runs through the scheduler: each timeline entry becomes
 * a posted task that traces itself and applies its change through changes_.
 */
#include "sim/simulated_notebook.h"

#include "sim/registry_values.h"

namespace qrv::sim {

// Members are built in the order the header declares them. scenario_, the notebook's own copy,
// must stay first because later members are built from it, and changes_ comes last because it is
// handed several of the others.
SimulatedNotebook::SimulatedNotebook(const Scenario& scenario, platform::Clock& clock,
                                     platform::Registry& registry, platform::HandleTable& handles,
                                     platform::Trace& trace, const platform::DataProtection* protection)
    : scenario_(scenario),
      trace_(trace),
      scheduler_(clock),
      world_(scenario_, scheduler_, registry, trace),
      services_(world_, scenario_),
      wirelessService_(world_, services_),
      deviceFiles_(world_, handles, scenario_.machine.admin),
      ipHelper_(world_),
      commands_(world_, services_, scenario_.machine.admin),
      bindingOrder_(world_),
      spooler_(scenario_.printers, trace),
      serviceManager_(services_, scenario_.machine.admin),
      sessions_(scenario_.machine.sessionNotifications, trace),
      displayDevices_(scenario_.machine.displayDevices),
      desktop_(scenario_.machine),
      machineFacts_(scenario_.machine),
      changes_(world_, sessions_, desktop_, answers_, bindingOrder_) {
  // The registry values are written before anything starts, so the world and the wireless service
  // find them in place; the scheduler starts last.
  writeMachineRegistry(protection);
  world_.start();
  wirelessService_.start();
  scheduler_.start();
}

// Stopped before any member is destroyed, because queued timeline tasks still use the trace, the
// changes and the scenario.
SimulatedNotebook::~SimulatedNotebook() { scheduler_.stop(); }

void SimulatedNotebook::writeMachineRegistry(const platform::DataProtection* protection) {
  // One commit for the whole machine, however many adapters it has: the system's values
  // are there, all of them, before the program starts.
  platform::Registry& registry = world_.registry();
  platform::Registry::Transaction machine(registry);
  world_.writeSetUpValues();
  RegistryValues r(registry, trace_);
  for (const AdapterSetup& a : scenario_.adapters) {
    const std::string connection = connectionKeyPath(a.guid);
    r.setText(connection, "Name", a.connectionName);
    r.setText(connection, "PnpInstanceID", a.pnpId);
    if (!a.wireless) continue;
    // A value given by the scenario wins, even 0. Otherwise the two defaults differ only in bit
    // 0x8000, which is set for an adapter with wzcManaged.
    const uint32_t flags = a.controlFlags ? *a.controlFlags : (a.wzcManaged ? 0x0000801Fu : 0x0000001Fu);
    r.setDword(wzcInterfaceKeyPath(a.guid), "ControlFlags", flags);
  }
  r.ensureKey(kRunKeyPath);
  // The stored profiles and options of a first start go in the same commit; their own
  // transaction nests inside this one, so a failure there drops only them.
  writeStored(scenario_.stored, registry, protection, trace_);
  if (machine.ok() && machine.commit() != platform::ERROR_SUCCESS) {
    trace_.add("sim", "registry: the machine's values could not be written");
  }
}

void SimulatedNotebook::startTimeline() {
  // The exchange lets exactly one caller through, even when two threads call at once.
  if (timelineStarted_.exchange(true)) return;
  const uint64_t start = scheduler_.now();
  for (const TimelineEvent& e : scenario_.timeline) {
    // Capturing the entry by reference works because scenario_ is const and outlives the
    // scheduler's run. With a start of 5000, an entry with atMs 200 is due at 5200.
    scheduler_.postAt(start + e.atMs, [this, &e] {
      trace_.add("timeline", e.action + (e.adapter.empty() ? "" : " " + e.adapter) +
                                 (e.network.empty() ? "" : " " + e.network) + (e.segment.empty() ? "" : " " + e.segment));
      if (!changes_.apply(e)) trace_.add("timeline", "line " + std::to_string(e.line) + ": nothing to change");
    });
  }
}

}  // namespace qrv::sim
