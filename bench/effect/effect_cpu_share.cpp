// effect_cpu_share: the processor share of the running effect, as the About box runs
// it: the tunnel scene in a child window on $DISPLAY (Xvfb will do), started on an
// effect thread and stopped with the stop sequence after a number of seconds.
//
//   effect_cpu_share [--seconds N]     (default 10)
//
// Prints the frames per second the loop drew, the process's processor time as a share
// of one core, and that time per frame. Not part of the tests: a figure to compare
// between builds on one machine.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>

#include "tunnel_scene.h"
#include "window_host.h"

namespace {

double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 10;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::string(argv[i]) == "--seconds") seconds = std::atof(argv[i + 1]);
    if (seconds < 2) seconds = 2;
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "effect_cpu_share: no display (is DISPLAY set?)\n");
        return 1;
    }
    Window parent = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 352, 303, 0, 0, 0);
    XMapWindow(d, parent);
    XSync(d, False);

    tunnelux::TunnelScene scene;
    int result = -1;
    std::thread effect([&] { result = tunnelux::runEffect(scene, parent, 13, 65, 0, 1); });
    // The first second holds the set-up (media, fonts); the share is of the running loop.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    double cpu0 = processCpuSeconds(), wall0 = wallSeconds();
    int frames0 = scene.frameCounter();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds - 1));
    double cpu1 = processCpuSeconds(), wall1 = wallSeconds();
    int frames1 = scene.frameCounter();
    tunnelux::RealSleeper sleeper;
    tunnelux::destroyEffect(scene, sleeper);
    effect.join();
    XDestroyWindow(d, parent);
    XCloseDisplay(d);
    if (result != 0 || frames1 <= frames0) {
        std::fprintf(stderr, "effect_cpu_share: the effect did not run (StartGFX result %d)\n", result);
        return 1;
    }
    double span = wall1 - wall0, cpu = cpu1 - cpu0;
    int frames = frames1 - frames0;
    std::printf("effect_cpu_share: %d frames in %.2f s = %.1f frames/s; processor %.1f %% of one core; "
                "%.2f ms of processor per frame\n",
                frames, span, frames / span, 100 * cpu / span, 1000 * cpu / frames);
    return 0;
}
