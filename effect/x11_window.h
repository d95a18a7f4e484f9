// The effect window on an X display, made with Xlib on the thread that uses it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app_clock.h"
#include "render_states.h"

typedef struct _XDisplay Display;
typedef union _XEvent XEvent;

namespace tunnelux {

/// Opens a display connection with `open` (XOpenDisplay of `displayName` in the
/// library). An X server resets when its last client leaves and refuses connections
/// while it does, so a refusal is tried again up to five times, pausing 5, 10, 20, 40
/// and 80 ms on `sleeper`. With no display named (null or empty) there is nothing to
/// wait for: one try. Null when every try was refused.
Display* openDisplayPatiently(const char* displayName, const std::function<Display*()>& open, Sleeper& sleeper);

/// What happened to the window, as the frame loop cares about it.
enum class WindowEvent { Nothing, Exposed, Visibility, Closed };

/// One window with its own display connection. Every call must come from the thread
/// that created it. Owns the connection and the window; the destructor destroys both.
class X11Window {
public:
    static constexpr const char* kClassName = "QRV D3D";

    X11Window() = default;
    ~X11Window();
    X11Window(const X11Window&) = delete;
    X11Window& operator=(const X11Window&) = delete;

    /// Opens the display named by $DISPLAY (patiently, as above) and creates a mapped window of `width` x
    /// `height` at (x, y): a child of `parent` when it is not 0 (an X window id), else a
    /// top-level window. Class "QRV D3D", title `title`. False, with nothing left
    /// open, when there is no display or the parent does not exist.
    bool create(unsigned long parent, int x, int y, int width, int height, const std::string& title);
    bool exists() const { return window_ != 0; }
    unsigned long id() const { return window_; }

    /// Copies `fb` (at most the window's size) to the window.
    void present(const FrameBuffer& fb);
    void hide();
    /// Destroys the window and closes the display connection.
    void destroy();

    /// Handles the next queued event without waiting; false when none is queued.
    bool pollEvent(WindowEvent& what);
    /// Waits until an event arrives or `otherFd` (may be -1) becomes readable, then
    /// handles one event if there is one (else `what` is Nothing).
    void waitEvent(int otherFd, WindowEvent& what);

    /// The refresh rate of the display the window is on, as RandR tells it when the
    /// window is created (the mode of the monitor under the window's centre, else of
    /// the first monitor); 0 when the server cannot say (no RandR, or a virtual
    /// server's mode without timings).
    double refreshRate() const { return refreshRate_; }

    /// The parent window is unmapped (minimised, for a top-level parent).
    bool minimised() const { return !parentMapped_; }
    /// Nothing of the window can be seen: hidden itself, or fully covered.
    bool nothingVisible() const { return !mapped_ || fullyObscured_; }

private:
    WindowEvent translate(const XEvent& ev);
    double queryRefreshRate(int x, int y) const;

    Display* display_ = nullptr;
    unsigned long window_ = 0;
    unsigned long parent_ = 0;  // 0 for a top-level window
    unsigned long deleteAtom_ = 0;
    void* gc_ = nullptr;
    int width_ = 0, height_ = 0;
    int depth_ = 0;
    unsigned long redMask_ = 0, greenMask_ = 0, blueMask_ = 0;
    bool mapped_ = false;
    bool fullyObscured_ = false;
    bool parentMapped_ = true;
    double refreshRate_ = 0;
    std::vector<uint32_t> pixels_;
};

}  // namespace tunnelux
