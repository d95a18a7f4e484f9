/*
 * Runs a blocking animation call from a dynamically loaded library on its own thread. start()
 * loads the library and launches the thread, stop() asks the animation to end, and release() gives
 * up the host's hold on both. The thread and the host share ownership of the library and of a
 * completion record, so either may finish first. stop() has to come before release(), since it
 * needs the library pointer that release() clears.
 */
#include "ui/effect_host.h"

#include "platform/shared_library.h"

#include <chrono>

namespace qrv::ui {

namespace {
using StartGfxFn = int (*)(unsigned long, int, int, unsigned int, int);
using DestroyAllFn = void (*)();
constexpr const char* kLibraryName = "tunnelux.dll";
}  // namespace

EffectHost::EffectHost(std::string programDir) : programDir_(std::move(programDir)) {}

EffectHost::~EffectHost() {
  stop();
  release();
}

bool EffectHost::start(unsigned long parent, int x, int y, unsigned int colour, int hardwareFlag) {
  if (running()) {
    lastEvent_ = "not started: an animation runs";
    return false;
  }
  // Clears the finished thread of an earlier run: assigning to a std::thread that is still
  // joinable would terminate the program.
  release();
  if (parent == 0) {
    lastEvent_ = "not started: no native window";
    return false;
  }
  std::string error;
  std::unique_ptr<platform::SharedLibrary> loaded = platform::SharedLibrary::load(kLibraryName, programDir_, &error);
  if (!loaded) {
    lastEvent_ = "not loaded: " + error;
    return false;
  }
  auto startGfx = reinterpret_cast<StartGfxFn>(loaded->symbol("StartGFX"));
  if (startGfx == nullptr) {
    lastEvent_ = "not started: no StartGFX";
    return false;
  }
  library_ = std::move(loaded);
  // Each run gets its own record, so a detached thread from an earlier run marks its old one and
  // cannot end this run's wait.
  finished_ = std::make_shared<Finished>();
  // Cleared before the thread exists, so running() is already true when start() returns.
  finished_->done = false;
  // The thread's own shares keep the library and its flag alive as long as it runs.
  thread_ = std::thread([library = library_, finished = finished_, startGfx, parent, x, y, colour, hardwareFlag] {
    try {
      startGfx(parent, x, y, colour, hardwareFlag);
    } catch (...) {
      // The library promises not to throw; a stray exception must not end the program.
    }
    {
      std::lock_guard lock(finished->mutex);
      finished->done = true;
    }
    finished->ended.notify_all();
  });
  lastEvent_ = "started";
  return true;
}

bool EffectHost::waitEnded(uint32_t ms) {
  if (!thread_.joinable()) return true;
  std::unique_lock lock(finished_->mutex);
  // The predicate covers an end that came before the wait as well as spurious wake-ups.
  return finished_->ended.wait_for(lock, std::chrono::milliseconds(ms), [&] { return finished_->done.load(); });
}

void EffectHost::stop() {
  if (!library_) return;
  if (auto destroyAll = reinterpret_cast<DestroyAllFn>(library_->symbol("DestroyAll"))) destroyAll();
}

void EffectHost::release() {
  if (thread_.joinable()) {
    if (finished_->done.load()) {
      thread_.join();
      lastEvent_ = "released";
    } else {
      // Joining here would block until the animation ends, and destroying a joinable std::thread
      // terminates the program. After detaching, running() reports false even if the animation is
      // still going.
      thread_.detach();
      lastEvent_ = "released; the effect thread lets go of the library when it ends";
    }
  }
  library_.reset();
}

}  // namespace qrv::ui
