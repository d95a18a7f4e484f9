// Any bytes as a scenario file: the parser either loads it or names an error, never
// crashes, and a loaded scenario's references hold.

#include "sim/scenario_parser.h"

#include <cstdlib>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>

namespace {

// Segment names and adapter ids are unique; every name used refers to something defined.
bool referencesHold(const qrv::sim::Scenario& s) {
  std::set<std::string> segments, networks, adapters;
  for (const auto& g : s.segments) {
    if (!segments.insert(g.name).second) return false;
  }
  for (const auto& n : s.networks) {
    if (!n.segment.empty() && segments.count(n.segment) == 0) return false;
    networks.insert(n.ssid);
  }
  for (const auto& a : s.adapters) {
    if (!adapters.insert(a.id).second || (!a.cable.empty() && segments.count(a.cable) == 0)) return false;
    for (const std::string& p : a.wzcPreferred) {
      if (networks.count(p) == 0) return false;
    }
  }
  for (const std::string& id : s.binding.order) {
    if (adapters.count(id) == 0) return false;
  }
  const auto any = [](std::string_view action, std::initializer_list<std::string_view> names) {
    for (std::string_view n : names) {
      if (action == n) return true;
    }
    return false;
  };
  for (const auto& e : s.timeline) {
    const bool adapter = any(e.action, {"plug", "unplug", "add_adapter", "remove_adapter", "wzc_join", "not_ready", "radio"});
    const bool network = any(e.action, {"network_appear", "network_vanish", "signal", "wzc_join"});
    const bool segment = any(e.action, {"plug", "dhcp_server"});
    if ((adapter && adapters.count(e.adapter) == 0) || (network && networks.count(e.network) == 0) ||
        (segment && segments.count(e.segment) == 0)) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qrv::sim::Scenario s;
  std::string error;
  const bool ok = qrv::sim::ScenarioParser::parse(std::string_view(reinterpret_cast<const char*>(data), size),
                                                  "fuzz.toml", s, error);
  if (ok != error.empty()) std::abort();  // success must leave no message, failure must leave one
  if (ok && !referencesHold(s)) std::abort();
  return 0;
}
