#pragma once
// What `quorvane list` prints: the stored profiles of the current layout per adapter
// kind (wireless first), each kind in switching order (Order, unsigned, smallest first,
// profiles outside the order last), with the active and candidate marks, the network
// name and the addressing. Keys are never read for it.

#include "app/command_protocol.h"
#include "profiles/profile_store.h"

#include <optional>
#include <string>

namespace qrv::app {

/// One listed profile.
struct ListedProfile {
  std::string name;
  bool wireless = false;
  uint32_t order = 0;  ///< as stored; 0xFFFFFFFF outside the order, kOrderAfterAll none
  bool autoSwitch = false;
  bool active = false;
  bool candidate = false;
  bool inUse = false;  ///< in effect on the adapter asked for
  profiles::ListValues values;
};

/// The profiles of `kind` (1 wireless, 0 wired; none: both), in the order above.
/// `inUseName` marks the profile in effect on the adapter asked for.
std::vector<ListedProfile> listProfiles(profiles::ProfileStore& store, std::optional<uint32_t> kind,
                                        const std::string& inUseName = {});

/// The listing as text or as JSON (exit status 0).
CommandAnswer listAnswer(const std::vector<ListedProfile>& profiles, bool json);

}  // namespace qrv::app
