#include "pointerProbe.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

#include <chrono>
#include <memory>
#include <thread>

namespace {

// An X server with no -noreset resets when its last client leaves (a program
// that has just ended, a helper just run); a connection made during the
// reset fails, so try again for a while.
Display* openWithRetries(const std::string& display)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (Display* x = XOpenDisplay(display.c_str()))
            return x;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return nullptr;
}

} // namespace

std::optional<bool> pointerVisible(const std::string& display)
{
    const std::unique_ptr<Display, int (*)(Display*)> x(openWithRetries(display), XCloseDisplay);
    if (!x)
        return std::nullopt;
    int eventBase = 0;
    int errorBase = 0;
    if (!XFixesQueryExtension(x.get(), &eventBase, &errorBase))
        return std::nullopt;
    const std::unique_ptr<XFixesCursorImage, int (*)(void*)> image(XFixesGetCursorImage(x.get()), XFree);
    if (!image)
        return std::nullopt;
    // Pixels are 32-bit ARGB, one per unsigned long.
    const unsigned long count = static_cast<unsigned long>(image->width) * image->height;
    for (unsigned long i = 0; i < count; ++i)
        if ((image->pixels[i] >> 24) & 0xFF)
            return true;
    return false;
}
