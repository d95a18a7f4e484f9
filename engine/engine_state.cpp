/*
 * Carries the engine's texts to where they are seen: the adapter's own field first, then the main
 * page's line when that adapter is the current one. Status texts come from the catalogue and are
 * traced as well; profile lines arrive as text and leave no trace entry.
 */
#include "engine/engine_state.h"

#include "netconfig/adapter_table.h"

#include <utility>

namespace qrv::engine {

EngineState::EngineState(platform::Clock& clock, netconfig::AdapterTable& table, const common::MessageCatalogue& catalogue,
                         platform::Trace& trace, std::shared_ptr<CallGate> viewGate)
    : runEvent(clock, true, false, "runEvent"),
      listRebuildEvent(clock, true, false, "listRebuildEvent"),
      probeStopEvent(clock, true, false, "probeStopEvent"),
      listLock(clock, "listLock"),
      table_(table),
      catalogue_(catalogue),
      trace_(trace),
      viewGate_(std::move(viewGate)) {}

void EngineState::setStatus(AdapterEntry* adapter, int message) {
  if (adapter == nullptr) return;
  const char* text = catalogue_.text(message);
  adapter->statusText = text;
  trace_.add("status", "adapter " + std::to_string(table_.indexOf(adapter)) + ": " + text);
  // Tested after the field is written, so an adapter made current later already holds the new text
  // for whoever reads its field.
  if (adapter == currentAdapter.load()) {
    withPage([&](PageLines& page) { page.setStatusLine(adapter->statusText.get()); });
  }
}

void EngineState::setProfileLine(AdapterEntry* adapter, std::string_view text) {
  if (adapter == nullptr) return;
  adapter->profileName = text;
  if (adapter == currentAdapter.load()) {
    withPage([&](PageLines& page) { page.setProfileLine(adapter->profileName.get()); });
  }
}

}  // namespace qrv::engine
