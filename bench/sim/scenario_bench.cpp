// Loading a large scenario: N segments, N wired adapters each cabled to its own segment,
// N networks in front of them and N timeline entries naming an adapter each (N = 2 000
// and 20 000). Every name is checked against what was read before it, so the load should
// grow with N, not with N squared.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "sim/scenario_parser.h"

namespace {

std::string guidOf(int i) {
  char g[40];
  std::snprintf(g, sizeof g, "{%08X-0000-4000-8000-000000000000}", static_cast<unsigned>(i));
  return g;
}

std::string largeScenario(int n) {
  std::string t;
  for (int i = 0; i < n; ++i) t += "[[segments]]\nname = \"lan" + std::to_string(i) + "\"\ngateway = \"10.0.0.1\"\n";
  for (int i = 0; i < n; ++i) {
    t += "[[networks]]\nssid = \"net" + std::to_string(i) + "\"\nsegment = \"lan" + std::to_string(i) + "\"\n";
  }
  for (int i = 0; i < n; ++i) {
    t += "[[adapters]]\nid = \"a" + std::to_string(i) + "\"\nguid = \"" + guidOf(i) +
         "\"\ndescription = \"x\"\nkind = \"wired\"\ncable = \"lan" + std::to_string(i) + "\"\n";
  }
  for (int i = 0; i < n; ++i) {
    t += "[[timeline]]\nat_ms = " + std::to_string(i) + "\naction = \"unplug\"\nadapter = \"a" + std::to_string(i) + "\"\n";
  }
  return t;
}

void BM_LoadLargeScenario(benchmark::State& state) {
  const std::string text = largeScenario(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    qrv::sim::Scenario s;
    std::string error;
    if (!qrv::sim::ScenarioParser::parse(text, "large.toml", s, error)) return state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(s.adapters.data());
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_LoadLargeScenario)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
