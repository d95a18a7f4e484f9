/*
 * Keeps the names of the active and the candidate profile as two text values under the registry's
 * root key. Each operation opens that key for itself, and the trace is told of a change only after
 * it has succeeded. Demotion moves the active name to the candidate inside one transaction.
 */
#include "profiles/profile_markers.h"

#include "profiles/profile_key.h"

namespace qrv::profiles {

using namespace qrv::platform;

bool ProfileMarkers::writeMarkerValue(Registry& registry, HKEY root, const char* valueName, std::string_view name) {
  // The length leaves out a terminating zero, as a string_view need not have one: "home" is
  // written as 4 bytes.
  return registry.setValue(root, valueName, REG_SZ, reinterpret_cast<const uint8_t*>(name.data()),
                           static_cast<uint32_t>(name.size())) == ERROR_SUCCESS;
}

void ProfileMarkers::writeActive(std::string_view name) {
  const HKEY root = openRootKey(registry_, KEY_ALL_ACCESS, true);
  if (root == 0) return;
  const bool written = writeMarkerValue(registry_, root, value::kActiveProfile, name);
  registry_.closeKey(root);
  if (written) trace_.markerSet(value::kActiveProfile, name);
}

bool ProfileMarkers::read(const char* valueName, std::string& out) const {
  // Cleared first, so a caller that ignores the result sees an empty name when the value cannot be
  // read.
  out.clear();
  const OpenKey root(registry_, {}, KEY_READ);
  const std::optional<std::string> text = root.text(valueName, 31);
  if (!text) return false;
  out = *text;
  return true;
}

bool ProfileMarkers::readActive(std::string& out) const { return read(value::kActiveProfile, out); }

bool ProfileMarkers::readCandidate(std::string& out) const { return read(value::kCandidateProfile, out); }

void ProfileMarkers::demoteActive() {
  std::string active;
  Registry::Transaction tx(registry_);
  // Without an active name nothing is changed, and an existing candidate stays.
  if (!tx.ok() || !readActive(active)) return;
  const HKEY root = openRootKey(registry_, KEY_ALL_ACCESS, false);
  if (root == 0) return;
  const LSTATUS removed = registry_.deleteValue(root, value::kCandidateProfile);
  // A candidate that was not there is fine, since this delete only makes room for the new one.
  bool ok = removed == ERROR_SUCCESS || removed == ERROR_FILE_NOT_FOUND;
  ok = ok && writeMarkerValue(registry_, root, value::kCandidateProfile, active);
  ok = ok && registry_.deleteValue(root, value::kActiveProfile) == ERROR_SUCCESS;
  registry_.closeKey(root);
  if (!ok || tx.commit() != ERROR_SUCCESS) return;  // the destructor rolls back what was begun
  trace_.markerSet(value::kCandidateProfile, active);
  trace_.markerCleared(value::kActiveProfile);
}

void ProfileMarkers::clearBoth() {
  const HKEY root = openRootKey(registry_, KEY_ALL_ACCESS, false);
  if (root == 0) return;
  for (const char* marker : {value::kActiveProfile, value::kCandidateProfile}) {
    // Each marker is deleted on its own, so a missing one does not keep the other.
    if (registry_.deleteValue(root, marker) == ERROR_SUCCESS) trace_.markerCleared(marker);
  }
  registry_.closeKey(root);
}

}  // namespace qrv::profiles
