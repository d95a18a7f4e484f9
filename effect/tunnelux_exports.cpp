// The library's two exports and its one scene object.
#include "tunnelux.h"

#include "tunnel_scene.h"
#include "window_host.h"

namespace {

// The one scene of the process: constructed when the library is loaded, destroyed
// when it is unloaded. Its resources are the library's own (compiled in), so there is
// no module handle to remember.
tunnelux::TunnelScene gScene;

}  // namespace

extern "C" __attribute__((visibility("default"))) int StartGFX(unsigned long parentWindow, int x, int y,
                                                               unsigned int colour, int hardwareFlag) {
    try {
        return tunnelux::runEffect(gScene, parentWindow, x, y, colour, hardwareFlag);
    } catch (...) {
        // Nothing may cross the C boundary; a failure inside counts as a window that
        // could not be kept.
        gScene.releaseDevice();
        return 0;
    }
}

extern "C" __attribute__((visibility("default"))) void DestroyAll(void) {
    tunnelux::RealSleeper sleeper;
    try {
        tunnelux::destroyEffect(gScene, sleeper);
    } catch (...) {
    }
}
