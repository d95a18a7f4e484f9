#pragma once
// How the stops of the engine's threads wait. A stop asks its threads to end, then waits
// for them within a bound; the waiting itself is the caller's: the user-interface thread
// must keep handling its queue meanwhile, since a thread that is ending may be inside a
// call it handed to that thread (a sent message) and cannot end before it is answered.

#include <cstdint>
#include <functional>

namespace qrv::engine {

/// One step of a wait: waits up to `ms` for the threads; true once they have all ended.
using StepWait = std::function<bool(uint32_t ms)>;

/// Runs `step` until it returns true or `boundMs` have passed; true when the threads
/// ended within the bound.
using StopWait = std::function<bool(uint32_t boundMs, const StepWait& step)>;

/// The plain wait: one step over the whole bound.
inline bool waitPlainly(uint32_t boundMs, const StepWait& step) { return step(boundMs); }

}  // namespace qrv::engine
