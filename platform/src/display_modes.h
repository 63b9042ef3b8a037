// The display mode the program asked for with ChangeDisplaySettingsA.
#pragma once

struct SDL_Window;

namespace platform {

struct ScreenSize {
    int width;
    int height;
};

// The screen as the program sees it: the changed mode while one holds, else
// the desktop.
ScreenSize screenSize();
// True while a mode set with CDS_FULLSCREEN holds.
bool fullscreenModeActive();

// Keeps track of the SDL windows that hold a changed display mode, for
// restoreDisplayAtOnce.
void holdsDisplayMode(SDL_Window* window, bool holds);
// Gives the desktop its own mode back and shows the pointer, from any thread,
// for a process about to end before its windows are closed.
void restoreDisplayAtOnce();

} // namespace platform
