// An HWND's SDL window: its flags from the window style, its place and size
// from the record, its GL surface format, and a fullscreen window's hold on
// the display mode.
#include "sdl_windows.h"

#include "display_modes.h"
#include "failures.h"
#include "pixel_formats.h"
#include "sdl_video.h"
#include "window_frames.h"

#include <SDL.h>

#include <algorithm>
#include <string>

namespace platform {
namespace {

Uint32 sdlFlags(const HWND__& window)
{
    Uint32 flags = SDL_WINDOW_OPENGL;
    flags |= (window.style & WS_VISIBLE) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (!framed(window.style))
        flags |= SDL_WINDOW_BORDERLESS;
    else if (window.style & WS_THICKFRAME)
        flags |= SDL_WINDOW_RESIZABLE;
    // SDL's offscreen driver has no modes of its own; the window simply
    // takes the size of the virtual screen there.
    if (window.fullscreen && !offscreenVideo())
        flags |= SDL_WINDOW_FULLSCREEN;
    return flags;
}

} // namespace

bool makeSdlWindow(HWND__& window, int format)
{
    const RECT frame = frameOf(window.style, false);
    applyPixelFormat(format);
    window.sdlWindow = SDL_CreateWindow(window.title.c_str(), window.outer.left - frame.left,
                                        window.outer.top - frame.top, std::max(window.clientWidth, 1),
                                        std::max(window.clientHeight, 1), sdlFlags(window));
    if (window.sdlWindow == nullptr) {
        reportFailure(PlatformFailure::window, std::string("cannot create a window: ") + SDL_GetError());
        return false;
    }
    if (window.fullscreen && !offscreenVideo()) {
        SDL_DisplayMode mode{};
        mode.w = window.clientWidth;
        mode.h = window.clientHeight;
        SDL_DisplayMode closest{};
        if (SDL_GetClosestDisplayMode(0, &mode, &closest) != nullptr)
            SDL_SetWindowDisplayMode(window.sdlWindow, &closest);
        holdsDisplayMode(window.sdlWindow, true);
    }
    window.surfaceFormat = format;
    return true;
}

void destroySdlWindow(HWND__& window)
{
    if (window.sdlWindow == nullptr)
        return;
    holdsDisplayMode(window.sdlWindow, false);
    SDL_DestroyWindow(window.sdlWindow);
    window.sdlWindow = nullptr;
}

bool remakeSurface(HWND window, int format)
{
    if (!isWindow(window))
        return false;
    if (window->surfaceFormat == format)
        return true;
    destroySdlWindow(*window);
    return makeSdlWindow(*window, format);
}

} // namespace platform
