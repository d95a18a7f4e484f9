#pragma once
// Reads scenario files (TOML, see docs/scenario-format.md) into a Scenario. Every
// failure is reported as one line "FILE:LINE: key 'PATH': WHAT" and leaves the output
// unusable; nothing may run on a scenario that failed to load.

#include "sim/scenario.h"

#include <string>
#include <string_view>

namespace qrv::sim {

class ScenarioParser {
 public:
  /// Parses `text`, naming it `sourceName` in messages. True on success; otherwise
  /// `error` holds the message.
  static bool parse(std::string_view text, const std::string& sourceName, Scenario& out,
                    std::string& error);

  /// Reads and parses the file at `path`.
  static bool loadFile(const std::string& path, Scenario& out, std::string& error);

  /// Parses the built-in default scenario (scenarios/default.toml, compiled in).
  static bool loadDefault(Scenario& out, std::string& error);
};

/// The text of the built-in default scenario.
std::string_view defaultScenarioText();

}  // namespace qrv::sim
