#pragma once
// A main page that is deliberately slow, for the engine's threads against the view's
// shutdown: the view detaches the page, closes its gate and waits for the gate to be idle
// before it lets the page go, and no call of a thread may still be inside the page after
// that. Everything on virtual time.

#include "engine/call_gate.h"
#include "platform/clock.h"
#include "platform/sync.h"

#include <atomic>
#include <cstdint>

namespace qrv::engine::testing {

/// What a slow page's calls do. The page's own overrides call `slow` or `note`.
class SlowCalls {
 public:
  explicit SlowCalls(platform::Clock& clock) : finish(clock, true, false, "slow page") {}

  /// A slow call: the first one waits on `finish` (up to a second of virtual time), so
  /// that the test can go on while a thread is inside it; later ones return at once.
  void slow() {
    if (!slowed_.exchange(true)) {
      inside = true;
      finish.wait(1000);
      inside = false;
    }
    note();
  }
  /// Counts a call, and those that come out after the page was let go: on a real page
  /// they would run on freed memory.
  void note() {
    ++calls;
    if (letGo) ++afterLetGo;
  }

  platform::Event finish;
  std::atomic<bool> inside{false};
  std::atomic<bool> letGo{false};
  std::atomic<int> calls{0};
  std::atomic<int> afterLetGo{0};

 private:
  std::atomic<bool> slowed_{false};
};

/// Runs the notebook's virtual time in steps of `stepMs` until `done` or `boundMs`; true
/// when done.
template <class Book, class Done>
bool runUntil(Book& book, Done done, uint64_t boundMs, uint64_t stepMs = 10) {
  for (uint64_t t = 0; t < boundMs && !done(); t += stepMs) book.run(stepMs);
  return done();
}

/// The view's shutdown order while a thread is inside a slow call of `page`: `detach`,
/// close `gate`, wait (on the notebook's time, up to 5 s) until it is idle, let the page
/// go. True when the gate became idle.
template <class Book, class Detach>
bool detachAndLetGo(Book& book, CallGate& gate, SlowCalls& page, Detach detach) {
  detach();
  gate.close();
  const bool idle = runUntil(book, [&] { return gate.idle(); }, 5000);
  page.letGo = true;
  return idle;
}

}  // namespace qrv::engine::testing
