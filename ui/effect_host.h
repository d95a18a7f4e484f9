#pragma once
// The About box's side of the tunnel effect: the effect library, loaded by its file name
// "tunnelux.dll" while a box is open, runs its animation on a thread of its own inside
// StartGFX, is asked to stop with DestroyAll, and is released.
//
// The effect thread is not one of the program's threads on the platform clock: it runs
// the library's own loop on real time and never waits on a platform primitive, so virtual
// time does not wait for it. The library is never released while that thread lives: the
// thread holds a share of it, so a thread that outlives its box (a stop that took longer
// than the box waited) lets go of the library only once StartGFX has returned. Threads
// are never killed.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace qrv::platform {
class SharedLibrary;
}

namespace qrv::ui {

class EffectHost {
 public:
  /// `programDir`: where the library is looked for first (beside the program).
  explicit EffectHost(std::string programDir);
  ~EffectHost();
  EffectHost(const EffectHost&) = delete;
  EffectHost& operator=(const EffectHost&) = delete;

  /// Loads the library and starts the effect thread, which calls StartGFX with the
  /// native `parent` window, the position in its client area, the background colour
  /// (a Windows colour value) and the hardware flag. False, with nothing started, when
  /// an animation runs already, `parent` is 0 (no native window on this display), the
  /// library does not load or has no StartGFX.
  bool start(unsigned long parent, int x, int y, unsigned int colour, int hardwareFlag);
  /// Asks a running animation to stop (DestroyAll; it returns within about half a
  /// second). Nothing when the library is not loaded.
  void stop();
  /// True while the effect thread has not come back from StartGFX.
  bool running() const { return thread_.joinable() && !finished_->done.load(); }
  /// Waits up to `ms` of real time for the effect thread to come back from StartGFX;
  /// true when it has (or none runs). For callers that may block; the About box keeps
  /// its messages going instead.
  bool waitEnded(uint32_t ms);
  /// True while the library is loaded by this host.
  bool loaded() const { return library_ != nullptr; }
  /// Lets go of the thread and the library: a finished thread is joined and the library
  /// released at once; a thread still running keeps its share and releases the library
  /// when it ends.
  void release();
  /// What the last start or release did, for the trace ("started", "not loaded: ...").
  const std::string& lastEvent() const { return lastEvent_; }

 private:
  std::string programDir_;
  std::shared_ptr<platform::SharedLibrary> library_;
  std::thread thread_;
  /// Shared with the effect thread, which marks it when StartGFX has returned.
  struct Finished {
    std::atomic<bool> done{true};
    std::mutex mutex;
    std::condition_variable ended;
  };
  std::shared_ptr<Finished> finished_ = std::make_shared<Finished>();
  std::string lastEvent_;
};

}  // namespace qrv::ui
