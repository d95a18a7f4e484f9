#pragma once
// The scenario's [stored] section: what the user's part of the registry holds before
// the program's first start on a machine directory — profiles of the current layout by
// name and values, raw keys (profiles of the previous layout, damage of any shape), the
// program's options and the two profile markers. See docs/scenario-format.md.
//
// Writing happens once per machine directory, at the notebook's first start there, as
// one registry transaction, and never replaces what is stored: a kept directory keeps
// the user's profiles and options as the user left them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qrv::platform {
class DataProtection;
class Registry;
class Trace;
}  // namespace qrv::platform

namespace qrv::tomlread {
class TomlFields;
}  // namespace qrv::tomlread

namespace qrv::sim {

using tomlread::TomlFields;

/// One value as it is written: name, type and bytes.
struct StoredValue {
  std::string name;
  uint32_t type = 0;
  std::string bytes;
};

/// A profile of the current layout: its values in the order a save writes them, and
/// the key text, which is sealed with the machine key when it is written.
struct StoredProfile {
  std::string name;
  bool wireless = false;
  std::vector<StoredValue> values;  ///< every value but KeyData
  bool writeKey = false;            ///< KeyData is written (after Key)
  std::string keyText;
  bool plainKey = false;            ///< KeyData in the plain form of earlier versions
};

/// A key below the root key with raw values.
struct StoredKey {
  std::string path;
  std::vector<StoredValue> values;
};

struct StoredSetup {
  std::vector<StoredProfile> profiles;
  std::vector<StoredKey> keys;
  std::vector<StoredValue> rootValues;  ///< the options and the markers
};

/// Reads the [stored] table through `f` into `out`; failures go to `f`'s errors.
void readStored(TomlFields& f, StoredSetup& out);

/// Writes `stored` at the machine directory's first start (marked in the registry in
/// the same transaction); anything already stored is left as it is. KeyData is sealed
/// with `protection`; without one it is written plain and the trace says so. Traces
/// one "sim" line of what was written or kept.
void writeStored(const StoredSetup& stored, platform::Registry& registry,
                 const platform::DataProtection* protection, platform::Trace& trace);

}  // namespace qrv::sim
