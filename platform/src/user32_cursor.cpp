// ShowCursor: a display counter that starts at 0; the pointer shows while it is
// zero or more.
#include "sdl_video.h"

#include <windows.h>

#include <SDL.h>

namespace {

struct Pointer {
    int displayCount = 0; // shown while zero or more
};

Pointer pointer;

} // namespace

int WINAPI ShowCursor(BOOL show)
{
    pointer.displayCount += show ? 1 : -1;
    if (platform::ensureVideo())
        SDL_ShowCursor(pointer.displayCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return pointer.displayCount;
}
