#pragma once
// Checks of a scenario's sections as they are read: unique names, references to things
// that exist, values that fit together. Each failure goes to the fields' error list with
// the line and key it concerns.

#include "sim/scenario.h"
#include "tomlread/toml_fields.h"

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace qrv::sim {

using tomlread::TomlFields;

/// Hexadecimal text to bytes, two digits per byte; false for an odd count or a non-digit.
bool hexToBytes(std::string_view hex, std::vector<uint8_t>& out);

/// The timeline actions and what each needs, for the checks and the documentation.
bool isKnownAction(std::string_view action);
/// The actions that work on the program's windows as a user does (click, type, pick,
/// check, enter, escape, menu, tray_click, tray_menu, trace_controls).
bool isWindowAction(std::string_view action);

/// The names of what a load has read so far, so that each check looks a name up in
/// constant time and a whole load stays linear in the scenario's size.
struct ScenarioNames {
  std::unordered_set<std::string> segments;
  std::unordered_set<std::string> networks;
  std::unordered_set<std::string> adapters;
};

// Each checks the last entry of its list in `s` (just read through `f`) and adds its
// name to `names`.
void checkSegment(TomlFields& f, const Scenario& s, ScenarioNames& names);
void checkNetwork(TomlFields& f, const Scenario& s, ScenarioNames& names);
void checkAdapter(TomlFields& f, const Scenario& s, ScenarioNames& names);
void checkBinding(TomlFields& f, const Scenario& s, const ScenarioNames& names);
void checkEvent(TomlFields& f, const Scenario& s, const ScenarioNames& names);

const AdapterSetup* findAdapter(const Scenario& s, std::string_view id);
const NetworkSetup* findNetwork(const Scenario& s, std::string_view ssid);
const SegmentSetup* findSegment(const Scenario& s, std::string_view name);

}  // namespace qrv::sim
