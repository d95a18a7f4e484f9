// Nanoseconds per lookup over a fixed spread of addresses: half under records of the
// table, half anywhere. The Inspector looks up every listed address once a second.

#include "ui/vendor_table.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

using qrv::ui::VendorTable;

namespace {

std::vector<VendorTable::Address> addresses() {
  std::mt19937 random(7);
  std::vector<VendorTable::Address> out(4096);
  for (size_t i = 0; i < out.size(); ++i) {
    for (uint8_t& b : out[i]) b = static_cast<uint8_t>(random());
    if (i % 2 == 0) {
      const auto& record = VendorTable::prefixes()[random() % VendorTable::kRecordCount];
      for (int b = 0; b < record.count; ++b) out[i][b] = record.bytes[b];
    }
  }
  return out;
}

void BM_Lookup(benchmark::State& state) {
  const auto keys = addresses();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(VendorTable::lookup(keys[i++ % keys.size()]));
  }
}
BENCHMARK(BM_Lookup);

}  // namespace

BENCHMARK_MAIN();
