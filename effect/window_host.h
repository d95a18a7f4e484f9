// Runs a game application in an effect window: the start sequence, the message loop
// and the close, and the stop sequence called from another thread.
#pragma once

#include <cstdint>

#include "game_app.h"

namespace tunnelux {

/// Name of the mutex that allows one running effect at a time.
inline constexpr const char* kEffectMutexName = "SxDL_Mutex";

/// The system's enlargement of a client area for a window with a caption and a system
/// menu and no menu bar: a fixed frame of 3 pixels on each side and a 19-pixel caption.
inline constexpr int kFrameBorder = 3;
inline constexpr int kCaptionHeight = 19;
inline int windowWidthFor(int clientWidth) { return clientWidth + 2 * kFrameBorder; }
inline int windowHeightFor(int clientHeight) { return clientHeight + 2 * kFrameBorder + kCaptionHeight; }

/// Converts a Windows colour value (red in the low byte) to 0x00RRGGBB.
inline uint32_t colourRefToRgb(uint32_t colorRef) {
    return ((colorRef & 0xFF) << 16) | (colorRef & 0xFF00) | ((colorRef >> 16) & 0xFF);
}

/// The start sequence and the loop, on the calling thread: takes the effect mutex
/// (10 ms at most), configures `app` with `hardwareFlag`, creates the window (a child
/// of `parent` at (x, y)) and the device, and runs the loop until the window closes.
/// Returns 1 when the effect did not start (mutex held, configuration failed, a stop
/// requested), 0 when the window or device could not be made, else the loop's exit
/// code (0). `app` must outlive the call; frames are cleared with `colorRef`.
int runEffect(GameApp& app, unsigned long parent, int x, int y, uint32_t colorRef, int hardwareFlag);

/// The stop sequence, from another thread: pause the application, hide the window,
/// send it the close message (waiting until the loop has handled it) and sleep 500 ms
/// on `sleeper`. A stop that finds no loop running is kept and ends the next start of
/// `app` before that start makes its window (it returns 1), so a stop asked for
/// before or during a start is never lost.
void destroyEffect(GameApp& app, Sleeper& sleeper);

}  // namespace tunnelux
