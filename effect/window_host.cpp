#include "window_host.h"

#include <chrono>

#include "frame_pacer.h"
#include "named_mutex.h"
#include "x11_window.h"

namespace tunnelux {
namespace {

uint32_t millisecondClock() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The loop of one effect window.
class EffectLoop {
public:
    EffectLoop(GameApp& app, X11Window& window)
        : app_(app), window_(window), pacer_(app.timeSource(), app.sleeper(), window.refreshRate()) {}

    int run() {
        while (!quit_) {
            app_.applyPauseRequest();
            // Minimised or out of sight: one pass per 50 ms instead of stopping.
            if (window_.minimised()) app_.sleepMs(50);
            if (window_.nothingVisible()) app_.sleepMs(50);
            if (handleMessage()) continue;
            if (app_.device() && app_.device()->lost()) {
                app_.sleepMs(10);
                continue;
            }
            if (app_.paused()) continue;
            if (!app_.renderFrame()) {
                close();  // a failed frame closes the window
                continue;
            }
            // One frame per refresh of the display, as the device presented with the
            // retrace; the scene's own sleeps and its time are untouched.
            pacer_.waitForRefresh();
            window_.present(app_.device()->frame());
        }
        return 0;
    }

private:
    // One message from another thread or the display; true when there was one. While
    // the application is paused this waits for the next one.
    bool handleMessage() {
        MessagePort& port = app_.port();
        HostMessage m;
        if (port.take(m)) {
            if (m == HostMessage::Hide) window_.hide();
            else close();
            port.done();
            return true;
        }
        WindowEvent what = WindowEvent::Nothing;
        bool got = true;
        if (app_.paused()) window_.waitEvent(port.waitHandle(), what);
        else got = window_.pollEvent(what);
        if (what == WindowEvent::Closed) close();
        else if (what == WindowEvent::Exposed && app_.device()) window_.present(app_.device()->frame());
        return got || app_.paused();
    }

    // The close message: release the environment, destroy the window, end the loop.
    void close() {
        app_.releaseDevice();
        window_.destroy();
        quit_ = true;
    }

    GameApp& app_;
    X11Window& window_;
    FramePacer pacer_;
    bool quit_ = false;
};

}  // namespace

int runEffect(GameApp& app, unsigned long parent, int x, int y, uint32_t colorRef, int hardwareFlag) {
    // The mutex comes first: a second caller must not touch the running effect's state.
    NamedMutex mutex(kEffectMutexName);
    if (!mutex.tryLockFor(10)) return 1;
    app.setHardwareFlag(hardwareFlag);
    app.setClearColour(colourRefToRgb(colorRef));
    app.seedRandom(millisecondClock());
    app.clearPauseRequest();
    // From here on a stop reaches this start: one asked for before it (kept by the
    // port) or during its set-up ends it here, one that comes later reaches the loop.
    // Closing the port answers every stop asked for until then.
    app.port().open();
    struct PortCloser {
        MessagePort& port;
        ~PortCloser() { port.close(); }
    } portCloser{app.port()};
    // Our renderer is part of the library, so there is no 3D runtime to look for.
    if (app.port().stopRequested()) return 1;
    if (!app.configure() || app.port().stopRequested()) return 1;

    const AppSettings& s = app.settings();
    int width = windowWidthFor(s.width), height = windowHeightFor(s.height);
    X11Window window;
    if (!window.create(parent, x, y, width, height, s.title)) return 0;
    if (!app.createDevice(width, height, describeAdapter(kSoftwareAdapterName))) {
        window.destroy();
        return 0;
    }
    if (app.paused()) app.pause(false);
    return EffectLoop(app, window).run();
}

void destroyEffect(GameApp& app, Sleeper& sleeper) {
    app.requestPause();
    // A running loop (or a start between its set-up and its loop) gets Hide and
    // Close and this waits for them; with no loop the port keeps the stop, and the
    // next start ends before it makes a window.
    app.port().sendStop();
    sleeper.sleepMs(500);
}

}  // namespace tunnelux
