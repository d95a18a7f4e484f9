/* Entry points of the Tunnelux effect library (libtunnelux.so), looked up by name at
 * run time by the program that shows the effect. Plain C linkage. */
#ifndef TUNNELUX_H
#define TUNNELUX_H

#ifdef __cplusplus
extern "C" {
#endif

/* Runs the tunnel animation in a child window of `parentWindow` (an X11 window id) at
 * (x, y) in the parent, on the calling thread, and returns when that window has been
 * closed. `colour` is a Windows colour value (red in the low byte) every frame is
 * cleared with; `hardwareFlag` is 1, or 0 for weak display adapters.
 * Returns 1 when the animation did not start (another one is running, or the
 * configuration failed), 0 when the window or the device could not be created (no
 * display, for one), otherwise the message loop's exit code (0). */
int StartGFX(unsigned long parentWindow, int x, int y, unsigned int colour, int hardwareFlag);

/* Stops and closes the running animation; to be called from another thread than the
 * one running StartGFX. Returns after the animation's window has handled the close
 * and a further 500 ms. When no animation runs yet (the thread that calls StartGFX
 * has not reached it, or is still setting up), the stop is kept and that StartGFX
 * returns 1 before it makes a window. The caller must not release the library
 * while the thread in StartGFX lives: wait for it to return first. */
void DestroyAll(void);

#ifdef __cplusplus
}
#endif

#endif
