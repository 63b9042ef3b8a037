// SDL video start-up: the choice of driver, made once, the hints, and the
// Mesa version overrides.
#include "sdl_video.h"

#include "failures.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace platform {
namespace {

struct VideoState {
    bool started = false;
    bool failed = false;
    bool offscreen = false;      // SDL runs its offscreen driver
    bool missingDisplay = false; // offscreen for want of a display, not by choice
    bool toldNoDisplay = false;
};

VideoState video;

// The display drivers worth trying: only those whose display the environment
// names, so that nothing is probed that cannot be there (a Wayland client
// library, for one, complains on standard error when asked to connect
// without XDG_RUNTIME_DIR). X11 first, as SDL orders them.
std::string displayDrivers()
{
    std::string list;
    if (hasVariable("DISPLAY"))
        list = "x11";
    if (hasVariable("WAYLAND_DISPLAY") && hasVariable("XDG_RUNTIME_DIR"))
        list += list.empty() ? "wayland" : ",wayland";
    return list;
}

bool startVideo(const char* drivers)
{
    if (drivers != nullptr)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers);
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

// The driver for this process: SDL_VIDEODRIVER when the user set it; else a
// display the environment names; else, or when that display cannot be
// reached, the offscreen driver, which serves hidden windows and GL contexts
// (a tool's, a test's) while ensureDisplay refuses what would have to be seen.
bool chooseDriverAndStart()
{
    if (hasVariable("SDL_VIDEODRIVER"))
        return startVideo(nullptr);
    const std::string drivers = displayDrivers();
    if (!drivers.empty() && startVideo(drivers.c_str()))
        return true;
    video.missingDisplay = true;
    return startVideo("offscreen");
}

std::string whyNoDisplay()
{
    if (hasVariable("DISPLAY"))
        return std::string("cannot reach the display \"") + std::getenv("DISPLAY") + "\"";
    if (hasVariable("WAYLAND_DISPLAY")) {
        if (!hasVariable("XDG_RUNTIME_DIR"))
            return "WAYLAND_DISPLAY is set but XDG_RUNTIME_DIR is not";
        return std::string("cannot reach the Wayland display \"") + std::getenv("WAYLAND_DISPLAY") + "\"";
    }
    return "DISPLAY is not set";
}

} // namespace

bool hasVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

bool ensureVideo()
{
    if (video.started)
        return true;
    if (video.failed)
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

    if (!chooseDriverAndStart()) {
        video.failed = true;
        reportFailure(PlatformFailure::video, std::string("cannot start video: ") + SDL_GetError());
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    video.offscreen = driver != nullptr && std::strcmp(driver, "offscreen") == 0;
    // Keep the GL library loaded until the process ends. SDL otherwise drops
    // the driver with the last GL window and loads it anew for the next one
    // (the adapter query's short-lived context, then the render window), and
    // whatever the driver kept would be left behind in memory with no library
    // to name it by. A failure here shows again, with its reason, when the
    // first GL window is made.
    SDL_GL_LoadLibrary(nullptr);
    video.started = true;
    return true;
}

bool videoReady() { return video.started; }

bool offscreenVideo() { return video.started && video.offscreen; }

bool displayMissing() { return video.missingDisplay; }

bool ensureDisplay()
{
    if (!ensureVideo())
        return false;
    if (!video.missingDisplay)
        return true;
    if (!video.toldNoDisplay) {
        video.toldNoDisplay = true;
        reportFailure(PlatformFailure::noDisplay, "no display found: " + whyNoDisplay() + ".");
    }
    return false;
}

} // namespace platform
