// Start-up of SDL's video subsystem, shared by every part of the layer that
// needs a window, a display or a GL library.
#pragma once

namespace platform {

// True when the environment variable is set and not empty.
bool hasVariable(const char* name);

// Initialises SDL video once (asking Mesa for its 4.6 compatibility context).
// SDL_VIDEODRIVER, when set, chooses the driver; otherwise only drivers with
// a real display are tried, unless allowOffscreenVideo was called. Returns
// false when video cannot start; the reason is on standard error, except for
// a missing display, which explainMissingDisplay tells.
bool ensureVideo();
// True once ensureVideo has succeeded.
bool videoReady();
// True when SDL runs on its offscreen driver (no display at all).
bool offscreenVideo();
// True once ensureVideo has failed for want of a display.
bool displayMissing();
// Says once on standard error that no display was found, and what renders
// the picture without one.
void explainMissingDisplay();
// From now on, with no display and no driver chosen, video starts on SDL's
// offscreen driver instead of failing.
void allowOffscreenVideo();

} // namespace platform
