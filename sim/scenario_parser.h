#pragma once
// Reads scenario files (TOML, see docs/scenario-format.md) into a Scenario. Every
// failure is reported as one line "FILE:LINE: key 'PATH': WHAT" and leaves the output
// unusable; nothing may run on a scenario that failed to load.

#include "sim/scenario.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace qrv::sim {

class ScenarioParser {
 public:
  /// The largest scenario file read.
  static constexpr size_t kMaxFileBytes = size_t{16} << 20;

  /// Parses `text`, naming it `sourceName` in messages. True on success; otherwise
  /// `error` holds the message.
  static bool parse(std::string_view text, const std::string& sourceName, Scenario& out,
                    std::string& error);

  /// Reads and parses the file at `path`: a regular file of at most kMaxFileBytes (a
  /// directory, pipe or device is refused, a pipe without waiting for a writer). A UTF-8
  /// byte-order mark at the start of a text is skipped.
  static bool loadFile(const std::string& path, Scenario& out, std::string& error);

  /// Parses the built-in default scenario (scenarios/default.toml, compiled in).
  static bool loadDefault(Scenario& out, std::string& error);
};

/// The text of the built-in default scenario.
std::string_view defaultScenarioText();

}  // namespace qrv::sim
