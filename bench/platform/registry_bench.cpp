// The registry's costs: a value read (from memory), a value write (committed to disk
// before it returns), a 25-value transaction (one commit), and enumerating 1000
// subkeys by index.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/registry.h"

using namespace qrv::platform;

namespace {

// Times four registry operations, each on a Machine of its own: a new temporary directory with a
// registry opened in it. A failed open leaves reg() null, so each benchmark tests that first and
// skips with an error. They then work under the key that profileKey creates. The destructor drops
// the registry before it deletes the directory beneath it.
class Machine {
 public:
  Machine() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qrv-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
    if (Registry::open(path_, reg_) != ERROR_SUCCESS) reg_.reset();
  }
  ~Machine() {
    reg_.reset();
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  Registry* reg() { return reg_.get(); }

 private:
  std::string path_;
  std::unique_ptr<Registry> reg_;
};

// The same path serves all the benchmarks without clashes, because each Machine has its own
// directory.
HKEY profileKey(Registry& reg) {
  HKEY k = 0;
  reg.createKey(HKEY_USERS, ".DEFAULT\\Software\\Quorvane\\Office", KEY_ALL_ACCESS, &k);
  return k;
}

void BM_ValueRead(benchmark::State& state) {
  Machine m;
  if (!m.reg()) return state.SkipWithError("registry did not open");
  HKEY k = profileKey(*m.reg());
  uint32_t v = 0x0100A8C0;
  m.reg()->setValue(k, "Ip", REG_DWORD, reinterpret_cast<const uint8_t*>(&v), 4);
  for (auto _ : state) {
    // size goes in by address, so it is set back to the buffer's 4 bytes on every pass.
    uint32_t out = 0, size = 4, type = 0;
    benchmark::DoNotOptimize(m.reg()->queryValue(k, "Ip", &type, reinterpret_cast<uint8_t*>(&out), &size));
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_ValueRead);

void BM_ValueWrite(benchmark::State& state) {
  Machine m;
  if (!m.reg()) return state.SkipWithError("registry did not open");
  HKEY k = profileKey(*m.reg());
  uint32_t v = 0;
  for (auto _ : state) {
    // Makes each write store a value different from the one before it.
    ++v;
    if (m.reg()->setValue(k, "Order", REG_DWORD, reinterpret_cast<const uint8_t*>(&v), 4) != ERROR_SUCCESS) {
      return state.SkipWithError("write failed");
    }
  }
}
// Wall-clock time is used because waiting for the disk takes hardly any CPU time.
BENCHMARK(BM_ValueWrite)->UseRealTime();

void BM_Transaction25Values(benchmark::State& state) {
  Machine m;
  if (!m.reg()) return state.SkipWithError("registry did not open");
  HKEY k = profileKey(*m.reg());
  uint32_t v = 0;
  for (auto _ : state) {
    // Opening the transaction is part of the timed pass, so the result is the cost of all 25
    // values, v0 to v24, and their commit together.
    Registry::Transaction tx(*m.reg());
    ++v;
    for (int i = 0; i < 25; ++i) {
      m.reg()->setValue(k, "v" + std::to_string(i), REG_DWORD, reinterpret_cast<const uint8_t*>(&v), 4);
    }
    if (tx.commit() != ERROR_SUCCESS) return state.SkipWithError("commit failed");
  }
}
BENCHMARK(BM_Transaction25Values)->UseRealTime();

void BM_Enumerate1000Subkeys(benchmark::State& state) {
  Machine m;
  if (!m.reg()) return state.SkipWithError("registry did not open");
  HKEY root = profileKey(*m.reg());
  {
    // One transaction around the setup avoids a separate commit for each of the 1000 keys.
    Registry::Transaction tx(*m.reg());
    for (int i = 0; i < 1000; ++i) {
      HKEY k = 0;
      m.reg()->createKey(root, "Profile " + std::to_string(i), KEY_READ, &k);
      m.reg()->closeKey(k);
    }
    tx.commit();
  }
  for (auto _ : state) {
    // The longest name, "Profile 999", has 11 characters, so it fits with its terminator.
    char name[31];
    uint32_t count = 0;
    // The end of the list is found only by asking past it: indexes 0 to 999 return names and index
    // 1000 returns ERROR_NO_MORE_ITEMS, making 1001 calls a pass.
    for (uint32_t i = 0;; ++i) {
      uint32_t size = sizeof name;
      LSTATUS rc = m.reg()->enumKey(root, i, name, &size);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      ++count;
    }
    benchmark::DoNotOptimize(count);
  }
}
BENCHMARK(BM_Enumerate1000Subkeys);

}  // namespace

BENCHMARK_MAIN();
