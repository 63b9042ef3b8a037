// The SDL window behind an HWND: made for the record's client area, style and
// GL surface format, made anew for another format, destroyed.
#pragma once

#include "window_registry.h"

namespace platform {

// Makes the SDL window for the record, with a GL surface of this pixel format;
// reports the failure and returns false when SDL cannot.
bool makeSdlWindow(HWND__& window, int format);
void destroySdlWindow(HWND__& window);
// Gives the window a new GL surface of this format (SDL fixes a window's
// format when the window is made). A context current on the old surface must
// have been released first.
bool remakeSurface(HWND window, int format);

} // namespace platform
