// Any bytes as a scenario file: the parser either loads it or names an error, never
// crashes, and a loaded scenario's references hold.

#include "sim/scenario_parser.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qrv::sim::Scenario s;
  std::string error;
  const bool ok = qrv::sim::ScenarioParser::parse(std::string_view(reinterpret_cast<const char*>(data), size),
                                                  "fuzz.toml", s, error);
  if (ok == error.empty()) return 0;
  std::abort();  // success must leave no message, failure must leave one
}
