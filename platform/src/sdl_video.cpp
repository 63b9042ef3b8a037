// SDL video start-up: driver choice, hints and the Mesa version overrides.
#include "sdl_video.h"


#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {
namespace {

bool started = false;
bool offscreen = false;
bool failed = false;
bool missingDisplay = false;

bool headlessDriver(const char* name)
{
    return std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0 || std::strcmp(name, "evdev") == 0;
}

// SDL falls back to its offscreen driver by itself when no display answers;
// a live program would then render where no one sees it. So, unless a driver
// was chosen, name SDL only the drivers that show something.
std::string displayDrivers()
{
    std::string list;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* name = SDL_GetVideoDriver(i);
        if (name == nullptr || headlessDriver(name))
            continue;
        list += list.empty() ? "" : ",";
        list += name;
    }
    return list;
}

bool startVideo(const char* drivers)
{
    if (drivers != nullptr)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers);
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

} // namespace

bool hasVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

bool ensureVideo()
{
    if (started)
        return true;
    if (failed)
        return false;

    // Mesa reads these when it creates its first screen; llvmpipe then offers
    // a 4.6 compatibility context with GLSL 4.60. A value already set wins.
    setenv("MESA_GL_VERSION_OVERRIDE", "4.6COMPAT", 0);
    setenv("MESA_GLSL_VERSION_OVERRIDE", "460", 0);

    // Ctrl+C and friends become WM_CLOSE in our own message pump, not SDL_QUIT.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The window procedure decides about the screen saver, not SDL.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // A fullscreen window stays put when it loses the focus, as on Windows.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");

    bool ok;
    if (hasVariable("SDL_VIDEODRIVER")) {
        ok = startVideo(nullptr);
        if (!ok)
            std::fprintf(stderr, "rezuro platform: cannot start video: %s\n", SDL_GetError());
    } else {
        ok = startVideo(displayDrivers().c_str());
        if (!ok) {
            // Hidden windows and GL contexts (a tool's, a test's) still work;
            // ensureDisplay refuses what would have to be seen.
            missingDisplay = true;
            ok = startVideo("offscreen");
            if (!ok)
                std::fprintf(stderr, "rezuro platform: cannot start video: %s\n", SDL_GetError());
        }
    }
    failed = !ok;
    if (!ok)
        return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    offscreen = driver != nullptr && std::strcmp(driver, "offscreen") == 0;
    // Keep the GL library loaded until the process ends. SDL otherwise drops
    // the driver with the last GL window and loads it anew for the next one
    // (the adapter query's short-lived context, then the render window), and
    // whatever the driver kept would be left behind in memory with no library
    // to name it by. A failure here shows again, with its reason, when the
    // first GL window is made.
    SDL_GL_LoadLibrary(nullptr);
    started = true;
    return true;
}

bool videoReady() { return started; }

bool offscreenVideo() { return started && offscreen; }

bool displayMissing() { return missingDisplay; }

bool ensureDisplay()
{
    if (!ensureVideo())
        return false;
    if (!missingDisplay)
        return true;
    static bool told = false;
    if (told)
        return false;
    told = true;
    if (hasVariable("DISPLAY"))
        std::fprintf(stderr, "rezuro: no display found: cannot reach the display \"%s\".\n", std::getenv("DISPLAY"));
    else if (hasVariable("WAYLAND_DISPLAY"))
        std::fprintf(stderr, "rezuro: no display found: cannot reach the Wayland display \"%s\".\n",
                     std::getenv("WAYLAND_DISPLAY"));
    else
        std::fprintf(stderr, "rezuro: no display found: DISPLAY is not set.\n");
    std::fprintf(stderr, "rezuro: without a display, rezuro-still renders the picture to a file, for example "
                         "`rezuro-still --out rezuro.png` (scripts/run.sh does that by itself).\n");
    return false;
}

} // namespace platform
