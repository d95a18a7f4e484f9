// The library as the program loads it: its exports, StartGFX's return codes, and
// DestroyAll ending a running animation in a real child window (under Xvfb).
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "named_mutex.h"
#include "tunnel_scene.h"
#include "window_host.h"

namespace tunnelux {
namespace {

using StartFn = int (*)(unsigned long, int, int, unsigned int, int);
using DestroyFn = void (*)();

class TunneluxLibrary : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The effect mutex is per user; a private runtime directory keeps test
        // processes that ctest runs side by side from meeting on it.
        char dir[] = "/tmp/tunnelux-test-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        runtimeDir = dir;
        setenv("XDG_RUNTIME_DIR", dir, 1);
        handle = dlopen(TUNNELUX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
        start = reinterpret_cast<StartFn>(dlsym(handle, "StartGFX"));
        destroy = reinterpret_cast<DestroyFn>(dlsym(handle, "DestroyAll"));
    }
    static void TearDownTestSuite() {
        if (handle) dlclose(handle);
        unlink(NamedMutex::lockPath(kEffectMutexName).c_str());
        rmdir(runtimeDir.c_str());
    }
    void SetUp() override {
        ASSERT_NE(start, nullptr);
        ASSERT_NE(destroy, nullptr);
    }
    static bool haveDisplay() { return std::getenv("DISPLAY") && *std::getenv("DISPLAY"); }

    static inline void* handle = nullptr;
    static inline StartFn start = nullptr;
    static inline DestroyFn destroy = nullptr;
    static inline std::string runtimeDir;
};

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
    destroy();  // with no animation running: it must leave nothing behind for the next start
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    Window parent = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 420, 320, 0, 0, 0);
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
    EXPECT_TRUE(drawn) << "the animation runs: the DestroyAll before the start left no pause behind";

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

TEST_F(TunneluxLibrary, EndsWhenTheParentWindowIsDestroyed) {
    if (!haveDisplay()) GTEST_SKIP() << "DISPLAY is not set; the test command runs this under Xvfb";
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    Window parent = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 420, 320, 0, 0, 0);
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
