// MessageBoxA: the text always goes to standard error as well, so that it is
// seen where no one can see a dialog; when no dialog can appear, standard
// error also says why.
#include "failures.h"
#include "sdl_video.h"
#include "termination_signals.h"

#include <windows.h>

#include <SDL.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Why no box can appear at all, or empty when one may.
std::string noBoxReason()
{
    if (platform::hasVariable("SDL_VIDEODRIVER")) {
        const std::string driver = std::getenv("SDL_VIDEODRIVER");
        if (driver == "offscreen" || driver == "dummy")
            return "SDL_VIDEODRIVER=" + driver + " shows nothing on a screen";
    }
    if (platform::displayMissing() || (!platform::hasVariable("DISPLAY") && !platform::hasVariable("WAYLAND_DISPLAY")))
        return "no display found";
    return "";
}

Uint32 sdlIcon(UINT type)
{
    switch (type & 0xF0) {
    case MB_ICONERROR:
        return SDL_MESSAGEBOX_ERROR;
    case MB_ICONWARNING:
        return SDL_MESSAGEBOX_WARNING;
    default:
        return SDL_MESSAGEBOX_INFORMATION;
    }
}

// SDL shows the box with zenity or with its own X11 dialog; both run in a
// child process, which a signal that ends us must not leave on the screen.
bool showBox(UINT type, const char* title, const char* body)
{
    platform::messageBoxShown(true);
    const bool shown = SDL_ShowSimpleMessageBox(sdlIcon(type), title, body, nullptr) == 0;
    // A termination signal is taking the box down and ends the process.
    while (platform::terminationUnderway())
        pause();
    platform::messageBoxShown(false);
    return shown;
}

} // namespace

int WINAPI MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    // A null caption reads "Error" on Windows.
    const char* title = caption != nullptr ? caption : "Error";
    const char* body = text != nullptr ? text : "";
    std::fprintf(stderr, "%s: %s\n", title, body);
    std::fflush(stderr);
    std::string reason = noBoxReason();
    if (reason.empty() && !showBox(type, title, body))
        reason = std::string("SDL could not show it (") + SDL_GetError() +
                 "); it needs zenity, or a core X font such as those of xfonts-base";
    if (!reason.empty())
        platform::reportFailure(PlatformFailure::messageBox, "no message box appeared: " + reason + ".");
    return IDOK;
}
