// effect_viewer: shows the Tunnelux effect on a display, in a small window of its own
// standing in for the About box: the library is loaded by name as the program loads
// it, StartGFX runs on an effect thread with this window as parent, and closing the
// window runs the stop sequence (DestroyAll).
//
//   effect_viewer [--seconds N] [--hardware 0|1]
//
// With --seconds the window closes itself after N seconds.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using StartFn = int (*)(unsigned long, int, int, unsigned int, int);
using DestroyFn = void (*)();

// The library beside this program, else wherever the loader finds it.
void* loadEffectLibrary() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = 0;
        std::string dir(self);
        dir.erase(dir.find_last_of('/') + 1);
        if (void* h = dlopen((dir + "libtunnelux.so").c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
    }
    return dlopen("libtunnelux.so", RTLD_NOW | RTLD_LOCAL);
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = -1;
    int hardware = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        if (a == "--seconds") seconds = std::atof(argv[i + 1]);
        else if (a == "--hardware") hardware = std::atoi(argv[i + 1]) == 0 ? 0 : 1;
        else {
            std::fprintf(stderr, "usage: effect_viewer [--seconds N] [--hardware 0|1]\n");
            return 2;
        }
    }
    void* lib = loadEffectLibrary();
    if (!lib) {
        std::fprintf(stderr, "effect_viewer: cannot load libtunnelux.so: %s\n", dlerror());
        return 1;
    }
    auto start = reinterpret_cast<StartFn>(dlsym(lib, "StartGFX"));
    auto destroy = reinterpret_cast<DestroyFn>(dlsym(lib, "DestroyAll"));
    if (!start || !destroy) {
        std::fprintf(stderr, "effect_viewer: the library lacks StartGFX or DestroyAll\n");
        return 1;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "effect_viewer: no display (is DISPLAY set?)\n");
        return 1;
    }
    // Room for the effect at (13, 65), as in the About box.
    const int width = 326 + 26, height = 225 + 65 + 13;
    Window win = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, width, height, 0, 0, 0x202020);
    XStoreName(d, win, "Tunnelux viewer");
    Atom deleteAtom = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, win, &deleteAtom, 1);
    XSelectInput(d, win, StructureNotifyMask);
    XMapWindow(d, win);
    XSync(d, False);

    std::atomic<bool> ended{false};
    int result = -1;
    std::thread effect([&] {
        result = start(win, 13, 65, 0x00000000u, hardware);
        ended = true;
    });
    auto began = std::chrono::steady_clock::now();
    bool closing = false;
    while (!closing && !ended) {
        while (XPending(d)) {
            XEvent ev;
            XNextEvent(d, &ev);
            if (ev.type == ClientMessage && static_cast<Atom>(ev.xclient.data.l[0]) == deleteAtom) closing = true;
        }
        if (seconds >= 0 &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() >= seconds)
            closing = true;
        pollfd pfd{ConnectionNumber(d), POLLIN, 0};
        if (!closing) poll(&pfd, 1, 100);
    }
    if (!ended) destroy();
    effect.join();
    std::printf("effect_viewer: StartGFX returned %d\n", result);
    XDestroyWindow(d, win);
    XCloseDisplay(d);
    dlclose(lib);
    return 0;
}
