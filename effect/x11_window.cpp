#include "x11_window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "frame_pacer.h"

namespace tunnelux {
namespace {

// Xlib reports protocol errors through one process-wide handler, whose default ends
// the process. While one of our windows exists we keep our own handler in place: it
// counts the errors on our connections (a window that went with its parent makes the
// next drawing request fail) and hands every other connection's errors to the handler
// it replaced, so a host with its own Xlib connection keeps its behaviour.
std::mutex gGuardMutex;
std::set<Display*> gOurDisplays;
std::map<Display*, int> gErrorCounts;
int (*gPreviousHandler)(Display*, XErrorEvent*) = nullptr;

int guardHandler(Display* d, XErrorEvent* e) {
    {
        std::lock_guard<std::mutex> lock(gGuardMutex);
        if (gOurDisplays.count(d)) {
            ++gErrorCounts[d];
            return 0;
        }
    }
    return gPreviousHandler ? gPreviousHandler(d, e) : 0;
}

void guardDisplay(Display* d) {
    std::lock_guard<std::mutex> lock(gGuardMutex);
    if (gOurDisplays.empty()) gPreviousHandler = XSetErrorHandler(guardHandler);
    gOurDisplays.insert(d);
    gErrorCounts[d] = 0;
}

void unguardDisplay(Display* d) {
    std::lock_guard<std::mutex> lock(gGuardMutex);
    if (!gOurDisplays.erase(d)) return;
    gErrorCounts.erase(d);
    if (!gOurDisplays.empty()) return;
    // Put the previous handler back, unless someone replaced ours in the meantime.
    auto current = XSetErrorHandler(gPreviousHandler);
    if (current != guardHandler) XSetErrorHandler(current);
}

// Errors on `d` so far, after a round trip that makes the server report them.
int syncedErrors(Display* d) {
    XSync(d, False);
    std::lock_guard<std::mutex> lock(gGuardMutex);
    return gErrorCounts[d];
}

int shiftOf(unsigned long mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

}  // namespace

Display* openDisplayPatiently(const char* displayName, const std::function<Display*()>& open, Sleeper& sleeper) {
    Display* d = open();
    if (d || !displayName || !*displayName) return d;
    for (int pauseMs = 5; !d && pauseMs <= 80; pauseMs *= 2) {
        sleeper.sleepMs(pauseMs);
        d = open();
    }
    return d;
}

X11Window::~X11Window() { destroy(); }

bool X11Window::create(unsigned long parent, int x, int y, int width, int height, const std::string& title) {
    destroy();
    RealSleeper sleeper;
    const char* name = std::getenv("DISPLAY");
    display_ = openDisplayPatiently(name, [&] { return XOpenDisplay(name); }, sleeper);
    if (!display_) return false;
    int screen = DefaultScreen(display_);
    Visual* visual = DefaultVisual(display_, screen);
    depth_ = DefaultDepth(display_, screen);
    if (visual->c_class != TrueColor || (depth_ != 24 && depth_ != 32)) {
        destroy();
        return false;
    }
    redMask_ = visual->red_mask;
    greenMask_ = visual->green_mask;
    blueMask_ = visual->blue_mask;
    Window parentWindow = parent ? static_cast<Window>(parent) : RootWindow(display_, screen);
    guardDisplay(display_);
    {
        XSetWindowAttributes attrs;
        std::memset(&attrs, 0, sizeof attrs);
        attrs.background_pixel = BlackPixel(display_, screen);
        attrs.border_pixel = 0;
        attrs.colormap = DefaultColormap(display_, screen);
        attrs.event_mask = ExposureMask | StructureNotifyMask | VisibilityChangeMask;
        // The screen's default visual, whatever the parent's (a host may draw with a
        // translucent one): our pictures are made for it.
        window_ = XCreateWindow(display_, parentWindow, x, y, static_cast<unsigned>(width),
                                static_cast<unsigned>(height), 0, depth_, InputOutput, visual,
                                CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &attrs);
        if (syncedErrors(display_) > 0) window_ = 0;  // no such parent, for one
    }
    if (!window_) {
        destroy();
        return false;
    }
    width_ = width;
    height_ = height;
    if (parent) {
        // Hear when the parent is minimised or restored (any client may listen for this).
        parent_ = parent;
        XWindowAttributes pa;
        if (XGetWindowAttributes(display_, parentWindow, &pa)) {
            parentMapped_ = pa.map_state != IsUnmapped;
            XSelectInput(display_, parentWindow, static_cast<long>(pa.your_event_mask) | StructureNotifyMask);
        }
    }
    XStoreName(display_, window_, title.c_str());
    XClassHint hint;
    std::string resName = "tunnelux", resClass = kClassName;
    hint.res_name = resName.data();
    hint.res_class = resClass.data();
    XSetClassHint(display_, window_, &hint);
    if (!parent) {
        deleteAtom_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
        Atom atom = deleteAtom_;
        XSetWMProtocols(display_, window_, &atom, 1);
        // A fixed size: no resizable frame.
        XSizeHints* sizes = XAllocSizeHints();
        sizes->flags = PMinSize | PMaxSize;
        sizes->min_width = sizes->max_width = width;
        sizes->min_height = sizes->max_height = height;
        XSetWMNormalHints(display_, window_, sizes);
        XFree(sizes);
    }
    gc_ = XCreateGC(display_, window_, 0, nullptr);
    {
        // The window's centre on the screen, for the monitor it shows on.
        int rootX = 0, rootY = 0;
        Window unused;
        XTranslateCoordinates(display_, window_, RootWindow(display_, screen), width / 2, height / 2, &rootX, &rootY,
                              &unused);
        refreshRate_ = queryRefreshRate(rootX, rootY);
    }
    XMapWindow(display_, window_);
    XFlush(display_);
    return true;
}

void X11Window::present(const FrameBuffer& fb) {
    if (!window_ || !mapped_) return;
    int w = std::min(fb.width, width_), h = std::min(fb.height, height_);
    if (w <= 0 || h <= 0) return;
    // Our 0x00RRGGBB frame is the common visual's layout: it goes out as it is (Xlib
    // only reads it). Another channel order is converted into our own buffer.
    bool native = redMask_ == 0xFF0000 && greenMask_ == 0xFF00 && blueMask_ == 0xFF;
    const uint32_t* source = fb.color.data();
    int stride = fb.width;
    if (!native) {
        pixels_.resize(static_cast<size_t>(w) * h);
        int rs = shiftOf(redMask_), gs = shiftOf(greenMask_), bs = shiftOf(blueMask_);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t c = fb.color[static_cast<size_t>(y) * fb.width + x];
                pixels_[static_cast<size_t>(y) * w + x] = static_cast<uint32_t>(
                    (((c >> 16) & 0xFF) << rs) | (((c >> 8) & 0xFF) << gs) | ((c & 0xFF) << bs));
            }
        source = pixels_.data();
        stride = w;
    }
    XImage* image = XCreateImage(display_, DefaultVisual(display_, DefaultScreen(display_)),
                                 static_cast<unsigned>(depth_), ZPixmap, 0,
                                 reinterpret_cast<char*>(const_cast<uint32_t*>(source)), static_cast<unsigned>(stride),
                                 static_cast<unsigned>(h), 32, stride * 4);
    if (!image) return;
    XPutImage(display_, window_, static_cast<GC>(gc_), image, 0, 0, 0, 0, static_cast<unsigned>(w),
              static_cast<unsigned>(h));
    image->data = nullptr;  // the pixels stay ours
    XDestroyImage(image);
    XFlush(display_);
}

void X11Window::hide() {
    if (!window_) return;
    XUnmapWindow(display_, window_);
    XFlush(display_);
    mapped_ = false;
}

void X11Window::destroy() {
    if (display_) {
        if (gc_) XFreeGC(display_, static_cast<GC>(gc_));
        // The parent may already be gone, taking our window with it; the guard swallows that.
        if (window_) XDestroyWindow(display_, window_);
        XSync(display_, False);
        unguardDisplay(display_);
        XCloseDisplay(display_);
    }
    display_ = nullptr;
    gc_ = nullptr;
    window_ = 0;
    parent_ = 0;
    mapped_ = false;
    fullyObscured_ = false;
    parentMapped_ = true;
}

double X11Window::queryRefreshRate(int x, int y) const {
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(display_, &eventBase, &errorBase) || !XRRQueryVersion(display_, &major, &minor) ||
        (major == 1 && minor < 3))
        return 0;
    XRRScreenResources* res = XRRGetScreenResourcesCurrent(display_, RootWindow(display_, DefaultScreen(display_)));
    if (!res) return 0;
    double first = 0, under = 0;
    for (int i = 0; i < res->ncrtc && under == 0; ++i) {
        XRRCrtcInfo* crtc = XRRGetCrtcInfo(display_, res, res->crtcs[i]);
        if (!crtc) continue;
        for (int m = 0; crtc->mode != None && m < res->nmode; ++m) {
            const XRRModeInfo& mode = res->modes[m];
            if (mode.id != crtc->mode) continue;
            double rate = refreshRateOfMode(mode.dotClock, mode.hTotal, mode.vTotal, mode.modeFlags & RR_Interlace,
                                            mode.modeFlags & RR_DoubleScan);
            if (first == 0) first = rate;
            bool contains = x >= crtc->x && y >= crtc->y && x < crtc->x + static_cast<int>(crtc->width) &&
                            y < crtc->y + static_cast<int>(crtc->height);
            if (contains) under = rate;
        }
        XRRFreeCrtcInfo(crtc);
    }
    XRRFreeScreenResources(res);
    return under != 0 ? under : first;
}

WindowEvent X11Window::translate(const XEvent& ev) {
    switch (ev.type) {
        case Expose: return ev.xexpose.count == 0 ? WindowEvent::Exposed : WindowEvent::Nothing;
        case MapNotify:
            if (ev.xmap.window == window_) mapped_ = true;
            else if (ev.xmap.window == parent_) parentMapped_ = true;
            return WindowEvent::Visibility;
        case UnmapNotify:
            if (ev.xunmap.window == window_) mapped_ = false;
            else if (ev.xunmap.window == parent_) parentMapped_ = false;
            return WindowEvent::Visibility;
        case VisibilityNotify:
            fullyObscured_ = ev.xvisibility.state == VisibilityFullyObscured;
            return WindowEvent::Visibility;
        case DestroyNotify:
            if (ev.xdestroywindow.window != window_) return WindowEvent::Nothing;
            window_ = 0;  // destroyed with its parent
            return WindowEvent::Closed;
        case ClientMessage:
            return deleteAtom_ && static_cast<unsigned long>(ev.xclient.data.l[0]) == deleteAtom_ ? WindowEvent::Closed
                                                                                                   : WindowEvent::Nothing;
        default: return WindowEvent::Nothing;
    }
}

bool X11Window::pollEvent(WindowEvent& what) {
    what = WindowEvent::Nothing;
    if (!display_ || XPending(display_) == 0) return false;
    XEvent ev;
    XNextEvent(display_, &ev);
    what = translate(ev);
    return true;
}

void X11Window::waitEvent(int otherFd, WindowEvent& what) {
    what = WindowEvent::Nothing;
    if (!display_) return;
    if (XPending(display_) == 0) {
        pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {otherFd, POLLIN, 0}};
        poll(fds, otherFd >= 0 ? 2 : 1, -1);
    }
    pollEvent(what);
}

}  // namespace tunnelux
