// Start-up of SDL's video subsystem, shared by every part of the layer that
// needs a window, a display or a GL library.
#pragma once

namespace platform {

// True when the environment variable is set and not empty.
bool hasVariable(const char* name);

// Initialises SDL video once (asking Mesa for its 4.6 compatibility context).
// SDL_VIDEODRIVER, when set, chooses the driver; otherwise X11 where DISPLAY
// is set, Wayland where WAYLAND_DISPLAY and XDG_RUNTIME_DIR are, and where
// neither is there or reachable, SDL's offscreen driver serves hidden windows
// and GL contexts. Returns false, reporting the failure, when video cannot
// start at all.
bool ensureVideo();
// ensureVideo, for what must be seen (a display mode, a visible window):
// false, and once a noDisplay failure saying why, when video runs offscreen
// for want of a display rather than by choice.
bool ensureDisplay();
// True once video runs, not by choice, where no one can see it.
bool displayMissing();
// True once ensureVideo has succeeded.
bool videoReady();
// True when SDL runs on its offscreen driver (no display at all).
bool offscreenVideo();

} // namespace platform
