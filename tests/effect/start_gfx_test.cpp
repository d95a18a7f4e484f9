// The library as the program loads it: its exports, StartGFX's return codes, and
// DestroyAll ending a running animation in a real child window (under Xvfb).
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <functional>

#include "named_mutex.h"
#include "tunnel_scene.h"
#include "window_host.h"
#include "x11_window.h"

namespace tunnelux {
namespace {

using StartFn = int (*)(unsigned long, int, int, unsigned int, int);
using DestroyFn = void (*)();

// A parent window id no client has: a start that gets as far as its window fails there
// with 0, with or without a display, so a test can tell that from a start that gave up
// before (1).
constexpr unsigned long kNoSuchWindow = 0x7FFFFFF0ul;

// The effect mutex is per user; a private runtime directory keeps test processes that
// ctest runs side by side from meeting on it.
class PrivateRuntimeDir {
public:
    PrivateRuntimeDir() {
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved_ = old;
        char dir[] = "/tmp/tunnelux-test-XXXXXX";
        if (mkdtemp(dir)) path_ = dir;
        if (!path_.empty()) setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
    }
    ~PrivateRuntimeDir() {
        if (path_.empty()) return;
        unlink(NamedMutex::lockPath(kEffectMutexName).c_str());
        rmdir(path_.c_str());
        if (saved_.empty()) unsetenv("XDG_RUNTIME_DIR");
        else setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    }
    bool ok() const { return !path_.empty(); }

private:
    std::string path_;
    std::string saved_;
};

// A scene that only counts its configuration steps and can run a hook inside one.
class ProbeScene final : public GameApp {
public:
    bool configure() override {
        ++configured;
        if (duringConfigure) duringConfigure();
        return true;
    }
    bool initOnce() override { return true; }
    void frameMove(double, double) override {}
    void timerEvent(int) override {}
    void overlay(double, double) override {}

    int configured = 0;
    std::function<void()> duringConfigure;
};

// The stop sequence against starts that have not made their window yet.
class StopBeforeTheWindow : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(runtime.ok()); }
    PrivateRuntimeDir runtime;
    ProbeScene scene;
    CountingSleeper sleeper;
};

TEST_F(StopBeforeTheWindow, AStopAskedForBeforeTheStartEndsThatStartOnly) {
    destroyEffect(scene, sleeper);
    EXPECT_EQ(sleeper.totalMs, 500);
    EXPECT_EQ(runEffect(scene, kNoSuchWindow, 13, 65, 0, 1), 1) << "the start gives up at once";
    EXPECT_EQ(scene.configured, 0) << "before its configuration step";
    EXPECT_FALSE(scene.port().stopRequested());
    EXPECT_EQ(runEffect(scene, kNoSuchWindow, 13, 65, 0, 1), 0) << "the stop ended one start; the next one runs on";
    EXPECT_EQ(scene.configured, 1);
}

TEST_F(StopBeforeTheWindow, AStopAskedForDuringTheConfigurationEndsThatStart) {
    std::thread stopper;
    scene.duringConfigure = [&] {
        stopper = std::thread([&] { destroyEffect(scene, sleeper); });
        // The stop has reached the port once it is queued; it waits there for the loop.
        while (!scene.port().stopRequested()) std::this_thread::yield();
    };
    EXPECT_EQ(runEffect(scene, kNoSuchWindow, 13, 65, 0, 1), 1);
    stopper.join();  // released when the start closed its port
    EXPECT_EQ(scene.configured, 1);
    scene.duringConfigure = nullptr;
    EXPECT_EQ(runEffect(scene, kNoSuchWindow, 13, 65, 0, 1), 0) << "nothing is left for the next start";
}

TEST_F(StopBeforeTheWindow, AStopAfterAStartEndedIsKeptForTheNextOne) {
    EXPECT_EQ(runEffect(scene, kNoSuchWindow, 13, 65, 0, 1), 0);
    destroyEffect(scene, sleeper);
    EXPECT_TRUE(scene.port().stopRequested());
    EXPECT_EQ(runEffect(scene, kNoSuchWindow, 13, 65, 0, 1), 1);
    EXPECT_EQ(scene.configured, 1);
}

class TunneluxLibrary : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        runtime = new PrivateRuntimeDir;
        ASSERT_TRUE(runtime->ok());
        // An X server resets when its last client leaves and refuses connections for a
        // moment; one connection held for the whole suite keeps the tests' own
        // connections (and the library's) from ever meeting a reset.
        // Its own connection may meet a reset that a test process before this one
        // caused, so it tries again (the server answers once its reset is done).
        for (int tries = 0; haveDisplay() && !keeper && tries < 200; ++tries) keeper = XOpenDisplay(nullptr);
        handle = dlopen(TUNNELUX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        start = reinterpret_cast<StartFn>(dlsym(handle, "StartGFX"));
        destroy = reinterpret_cast<DestroyFn>(dlsym(handle, "DestroyAll"));
    }
    static void TearDownTestSuite() {
        if (handle) dlclose(handle);
        if (keeper) XCloseDisplay(keeper);
        keeper = nullptr;
        delete runtime;
        runtime = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(start, nullptr);
        ASSERT_NE(destroy, nullptr);
    }
    static bool haveDisplay() { return std::getenv("DISPLAY") && *std::getenv("DISPLAY"); }

    static inline void* handle = nullptr;
    static inline StartFn start = nullptr;
    static inline DestroyFn destroy = nullptr;
    static inline PrivateRuntimeDir* runtime = nullptr;
    static inline Display* keeper = nullptr;
};

TEST(EffectWindow, ARefusedConnectionIsTriedAgainBriefly) {
    struct Case {
        const char* displayName;
        int refusals;        // before the server accepts (-1: never)
        bool connects;
        int tries;
        std::vector<int> pausesMs;
    };
    const std::vector<int> all{5, 10, 20, 40, 80};
    const Case cases[] = {
        {":7", 0, true, 1, {}},
        {":7", 2, true, 3, {5, 10}},  // a server in the middle of its reset
        {":7", 5, true, 6, all},
        {":7", -1, false, 6, all},    // no server at all: about 155 ms, then give up
        {"", -1, false, 1, {}},       // nothing named: nothing to wait for
        {nullptr, -1, false, 1, {}},
    };
    int server = 0;  // stands in for a connection; never used as one
    Display* accepted = reinterpret_cast<Display*>(&server);
    for (const Case& c : cases) {
        struct PauseLog final : Sleeper {
            void sleepMs(int ms) override { pauses.push_back(ms); }
            std::vector<int> pauses;
        } sleeper;
        int tries = 0;
        Display* got = openDisplayPatiently(
            c.displayName,
            [&]() -> Display* { return ++tries > c.refusals && c.refusals >= 0 ? accepted : nullptr; }, sleeper);
        std::string label = std::string(c.displayName ? c.displayName : "(null)") + " after " +
                            std::to_string(c.refusals) + " refusals";
        EXPECT_EQ(got != nullptr, c.connects) << label;
        EXPECT_EQ(tries, c.tries) << label;
        EXPECT_EQ(sleeper.pauses, c.pausesMs) << label;
    }
}

TEST(EffectWindow, SizeAndColourConversions) {
    EXPECT_EQ(windowWidthFor(320), 326);
    EXPECT_EQ(windowHeightFor(200), 225);
    EXPECT_EQ(colourRefToRgb(0x00000000u), 0x000000u);
    EXPECT_EQ(colourRefToRgb(0x000000FFu), 0xFF0000u) << "red is the low byte of a Windows colour";
    EXPECT_EQ(colourRefToRgb(0x00123456u), 0x563412u);
    EXPECT_EQ(colourRefToRgb(0xFF00FF00u), 0x00FF00u) << "the high byte is dropped";
}

TEST_F(TunneluxLibrary, ExportsTheEntryPointsAndHidesTheToolkit) {
    EXPECT_EQ(dlsym(handle, "_ZN8tunnelux15describeAdapterESt17basic_string_viewIcSt11char_traitsIcEE"), nullptr);
    EXPECT_EQ(dlsym(handle, "_ZN8tunnelux9runEffectERNS_7GameAppEmiiji"), nullptr);
}

TEST_F(TunneluxLibrary, ReturnsOneWhileTheMutexIsHeld) {
    NamedMutex held(kEffectMutexName);
    ASSERT_TRUE(held.tryLockFor(0));
    EXPECT_EQ(start(0, 13, 65, 0, 1), 1);
    held.unlock();
}

TEST_F(TunneluxLibrary, ReturnsZeroWithoutADisplay) {
    std::string saved = haveDisplay() ? std::getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    EXPECT_EQ(start(0, 13, 65, 0, 1), 0);
    if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
    NamedMutex after(kEffectMutexName);
    EXPECT_TRUE(after.tryLockFor(0)) << "the mutex is released when StartGFX returns";
}

TEST_F(TunneluxLibrary, ReturnsZeroForAParentThatDoesNotExist) {
    if (!haveDisplay()) GTEST_SKIP() << "DISPLAY is not set; the test command runs this under Xvfb";
    EXPECT_EQ(start(0x7FFFFFF0ul, 13, 65, 0, 1), 0);
}

// A top-level window for the effect's parent that no window manager takes over: a managed
// one is viewable only once the manager has mapped it, and reading a child's picture
// before then fails.
Window unmanagedTopLevel(Display* d) {
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 420, 320, 0, 0, 0);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    XChangeWindowAttributes(d, w, CWOverrideRedirect, &attributes);
    return w;
}

// Waits (blocking on the display, not on time) for the next event of `type`; the
// parent selects only the events about its children.
XEvent nextChildEvent(Display* d, int type) {
    XEvent ev;
    do XNextEvent(d, &ev);
    while (ev.type != type);
    return ev;
}

TEST_F(TunneluxLibrary, RunsInAChildWindowUntilDestroyAll) {
    if (!haveDisplay()) GTEST_SKIP() << "DISPLAY is not set; the test command runs this under Xvfb";
    // With no animation running, a stop is kept for the next start and ends it; after
    // that it must leave nothing behind (no pause) for the start after.
    destroy();
    EXPECT_EQ(start(kNoSuchWindow, 13, 65, 0, 1), 1) << "a stop asked for before a start ends that start";
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    Window parent = unmanagedTopLevel(d);
    XSelectInput(d, parent, SubstructureNotifyMask);
    XMapWindow(d, parent);
    XSync(d, False);

    int result = -1;
    std::thread effect([&] { result = start(parent, 13, 65, 0x00FF0000u, 1); });
    XEvent created = nextChildEvent(d, CreateNotify);
    Window child = created.xcreatewindow.window;
    EXPECT_EQ(created.xcreatewindow.x, 13);
    EXPECT_EQ(created.xcreatewindow.y, 65);
    EXPECT_EQ(created.xcreatewindow.width, 326) << "320 enlarged by a 3-pixel frame on each side";
    EXPECT_EQ(created.xcreatewindow.height, 225) << "200 enlarged by the frame and a 19-pixel caption";
    XEvent mapped = nextChildEvent(d, MapNotify);
    EXPECT_EQ(mapped.xmap.window, child);
    // Frames arrive: the window's black background gives way to the tunnel. Each look is
    // a round trip to the server; the first frame needs a few milliseconds.
    bool drawn = false;
    for (int look = 0; look < 20000 && !drawn; ++look) {
        XImage* image = XGetImage(d, child, 150, 100, 16, 16, AllPlanes, ZPixmap);
        if (!image) continue;
        for (int i = 0; i < 16 * 16 && !drawn; ++i) drawn = XGetPixel(image, i % 16, i / 16) != 0;
        XDestroyImage(image);
    }
    EXPECT_TRUE(drawn) << "the animation runs: the stop before the earlier start left no pause behind";

    XClassHint hint;
    if (XGetClassHint(d, child, &hint)) {
        EXPECT_STREQ(hint.res_class, "QRV D3D");
        XFree(hint.res_name);
        XFree(hint.res_class);
    } else {
        ADD_FAILURE() << "no class hint";
    }
    char* name = nullptr;
    if (XFetchName(d, child, &name) && name) {
        EXPECT_STREQ(name, TunnelScene::kTitle);
        XFree(name);
    } else {
        ADD_FAILURE() << "no window title";
    }

    EXPECT_EQ(start(parent, 0, 0, 0, 1), 1) << "a second animation does not start while one runs";

    destroy();
    effect.join();
    EXPECT_EQ(result, 0) << "the loop's exit code";

    // What the stop sequence did to the window, in order: hidden, then destroyed.
    XSync(d, False);
    bool hidden = false, destroyed = false, hiddenFirst = false;
    while (XPending(d)) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type == UnmapNotify && ev.xunmap.window == child) hidden = true;
        if (ev.type == DestroyNotify && ev.xdestroywindow.window == child) {
            destroyed = true;
            hiddenFirst = hidden;
        }
    }
    EXPECT_TRUE(hidden) << "DestroyAll hides the effect window";
    EXPECT_TRUE(destroyed) << "the close message destroys the effect window";
    EXPECT_TRUE(hiddenFirst);
    XDestroyWindow(d, parent);
    XCloseDisplay(d);
}

// The host's quickest close: the box starts its effect thread and is closed at once, so
// DestroyAll may come before StartGFX, during its set-up or once its loop runs. Each
// time the start must end; a lost stop would leave the animation running for ever.
TEST_F(TunneluxLibrary, AStopRightAfterTheThreadStartsEndsThatStart) {
    if (!haveDisplay()) GTEST_SKIP() << "DISPLAY is not set; the test command runs this under Xvfb";
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    Window parent = unmanagedTopLevel(d);
    XMapWindow(d, parent);
    XSync(d, False);
    for (int round = 0; round < 4; ++round) {
        std::promise<int> ended;
        std::future<int> result = ended.get_future();
        std::thread effect([&] { ended.set_value(start(parent, 13, 65, 0, 1)); });
        destroy();
        // Only a lost stop waits out this bound; a kept one ends the start at once.
        if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "round " << round << ": the stop was lost and the animation runs on";
            destroy();
        }
        effect.join();
        int code = result.get();
        EXPECT_TRUE(code == 1 || code == 0) << "round " << round << ": " << code;
    }
    XDestroyWindow(d, parent);
    XCloseDisplay(d);
}

TEST_F(TunneluxLibrary, EndsWhenTheParentWindowIsDestroyed) {
    if (!haveDisplay()) GTEST_SKIP() << "DISPLAY is not set; the test command runs this under Xvfb";
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    Window parent = unmanagedTopLevel(d);
    XSelectInput(d, parent, SubstructureNotifyMask);
    XMapWindow(d, parent);
    XSync(d, False);
    int result = -1;
    std::thread effect([&] { result = start(parent, 13, 65, 0, 0); });
    nextChildEvent(d, MapNotify);
    XDestroyWindow(d, parent);
    XSync(d, False);
    effect.join();
    EXPECT_EQ(result, 0);
    XCloseDisplay(d);
}

}  // namespace
}  // namespace tunnelux
