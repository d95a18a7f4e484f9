#pragma once
// The trace channel "profiles": one line for each change the store makes to the
// registry (see docs/trace-and-runner.md). Names are shown, since the user sees them in
// the list anyway; a key's text or bytes never are.

#include "platform/trace.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace qrv::profiles {

class ProfileTrace {
 public:
  /// Lines go to `trace`; null keeps them to itself.
  explicit ProfileTrace(platform::Trace* trace) : trace_(trace) {}

  /// `saved "NAME" wireless|wired order=N` (N signed: -1 = not ordered).
  void saved(std::string_view name, bool wireless, int32_t order) const {
    add("saved " + quoted(name) + (wireless ? " wireless" : " wired") + " order=" + std::to_string(order));
  }
  /// `renamed "OLD" to "NEW"`: the old key is gone.
  void renamed(std::string_view from, std::string_view to) const {
    add("renamed " + quoted(from) + " to " + quoted(to));
  }
  /// `deleted "NAME"`.
  void deleted(std::string_view name) const { add("deleted " + quoted(name)); }
  /// `marker VALUE set "NAME"` for ActiveProfile80211 or CandidateProfile80211.
  void markerSet(std::string_view marker, std::string_view name) const {
    add("marker " + std::string(marker) + " set " + quoted(name));
  }
  /// `marker VALUE cleared`.
  void markerCleared(std::string_view marker) const { add("marker " + std::string(marker) + " cleared"); }
  /// `orders renumbered N` (N profiles got new orders).
  void ordersRenumbered(uint32_t count) const { add("orders renumbered " + std::to_string(count)); }

 private:
  static std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }
  void add(const std::string& text) const {
    if (trace_ != nullptr) trace_->add("profiles", text);
  }
  platform::Trace* trace_;
};

}  // namespace qrv::profiles
