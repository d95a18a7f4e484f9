// What a headless start costs, as a user's shell sees it: the program binary started with
// `--headless --until 0` (the windows made, the run ended at once, the program shut down)
// and waited for, each run on a fresh machine directory of its own. The `flushes` counter is the
// number of synchronous disk flushes of one run, counted by the preloaded flush counter.
//
//   build/bin/startup_bench                 # the built-in notebook, and 2 000 wired adapters

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A scratch directory for one benchmark: the scenario and the flush count.
class Scratch {
 public:
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "qrv-startup-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path_ = pattern;
  }
  ~Scratch() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A notebook of `count` wired adapters on one segment, each with its cable in.
std::string wiredNotebook(int count) {
  std::string toml = "[[segments]]\nname = \"lan\"\ngateway = \"10.0.0.1\"\n";
  char guid[64];
  for (int i = 0; i < count; ++i) {
    std::snprintf(guid, sizeof guid, "{%08X-0000-4000-8000-%012X}", i + 1, i + 1);
    toml += "\n[[adapters]]\nid = \"eth" + std::to_string(i) + "\"\nguid = \"" + guid +
            "\"\ndescription = \"Wired adapter " + std::to_string(i) + "\"\nkind = \"wired\"\nconnection = \"Local Area Connection " +
            std::to_string(i) + "\"\ncable = \"lan\"\n";
  }
  return toml;
}

// Runs the program once with `args` after the program path; the exit status, -1 when it
// did not end normally. `flushes` receives the run's count (-1 when none was written).
int runOnce(const std::vector<std::string>& args, const std::string& countFile, long* flushes) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string s = *e;
    if (s.rfind("LD_PRELOAD=", 0) != 0 && s.rfind("QT_QPA_PLATFORM=", 0) != 0) env.push_back(s);
  }
  env.push_back(std::string("LD_PRELOAD=") + QRV_FLUSH_COUNTER_PATH);
  env.push_back("QRV_FLUSH_COUNT_FILE=" + countFile);
  // In a sanitizer build the preloaded counter comes before the sanitizer's runtime.
  env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  std::vector<char*> argv, envp;
  const std::string program = QRV_PROGRAM_PATH;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  *flushes = -1;
  std::ifstream in(countFile);
  in >> *flushes;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One headless start per iteration, with `scenario` ("" for the built-in notebook).
void headlessStarts(benchmark::State& state, const Scratch& scratch, const std::string& scenario) {
  const std::string countFile = scratch.path() + "/flushes";
  long total = 0;
  int runs = 0;
  for (auto _ : state) {
    // Without --machine a headless run makes a fresh machine directory of its own and
    // removes it at the end, as a user's headless start does.
    std::vector<std::string> args = {"--headless", "--until", "0"};
    if (!scenario.empty()) {
      args.push_back("--scenario");
      args.push_back(scenario);
    }
    long flushes = 0;
    const int code = runOnce(args, countFile, &flushes);
    if (code != 0) return state.SkipWithError(("the program ended with " + std::to_string(code)).c_str());
    total += flushes;
    ++runs;
  }
  state.counters["flushes"] = runs ? static_cast<double>(total) / runs : 0;
}

void BM_HeadlessStart(benchmark::State& state) {
  Scratch scratch;
  if (scratch.path().empty()) return state.SkipWithError("no scratch directory");
  headlessStarts(state, scratch, "");
}
BENCHMARK(BM_HeadlessStart)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_HeadlessStartWiredAdapters(benchmark::State& state) {
  Scratch scratch;
  if (scratch.path().empty()) return state.SkipWithError("no scratch directory");
  const std::string scenario = scratch.path() + "/wired.toml";
  std::ofstream(scenario) << wiredNotebook(static_cast<int>(state.range(0)));
  headlessStarts(state, scratch, scenario);
}
BENCHMARK(BM_HeadlessStartWiredAdapters)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
