#pragma once
// The two names in the root key that tie the built-in wireless adapter to a profile
// across runs: ActiveProfile80211 (the profile in force) and CandidateProfile80211 (the
// one in force before the adapter was taken off it). Both are REG_SZ written without a
// NUL and read into a zeroed 32-byte buffer with room for 31 bytes; a value that is
// absent, longer or unreadable counts as no marker. Every failure is silent: a write
// that fails leaves the old state.
//
// Threads: any thread; each operation opens, changes and closes the root key in one go,
// and the two-step demotion is one registry transaction.

#include "platform/registry.h"
#include "profiles/profile_trace.h"

#include <string>
#include <string_view>

namespace qrv::profiles {

class ProfileMarkers {
 public:
  /// Markers in `registry`, traced to `trace` (may be null); both must outlive this.
  ProfileMarkers(platform::Registry& registry, platform::Trace* trace) : registry_(registry), trace_(trace) {}

  /// Sets ActiveProfile80211 to `name`: opens the root key with full access, else
  /// creates it; on failure nothing changes.
  void writeActive(std::string_view name);
  /// ActiveProfile80211 into `out` (empty when absent); whether it was present.
  bool readActive(std::string& out) const;
  /// CandidateProfile80211 into `out` (empty when absent); whether it was present.
  bool readCandidate(std::string& out) const;
  /// When ActiveProfile80211 is present: CandidateProfile80211 becomes the active name
  /// and ActiveProfile80211 is deleted. With no active marker nothing changes.
  void demoteActive();
  /// Deletes both markers (the Disable button on the built-in adapter).
  void clearBoth();

  /// Writes marker `valueName` = `name` (no NUL) into the open key `root`; for callers
  /// that write it inside their own transaction. No trace.
  static bool writeMarkerValue(platform::Registry& registry, platform::HKEY root, const char* valueName,
                               std::string_view name);

 private:
  bool read(const char* valueName, std::string& out) const;

  platform::Registry& registry_;
  ProfileTrace trace_;
};

}  // namespace qrv::profiles
