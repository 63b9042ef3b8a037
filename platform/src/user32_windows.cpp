// USER32 windows: classes, creation and destruction, the default window
// procedure, window device contexts and frame sizes. The top of the window
// part: it tells the WGL, message, display and screen-saver parts when a
// window comes or goes; none of them calls back into it.
#include "device_context.h"
#include "display_modes.h"
#include "gl_contexts.h"
#include "message_queue.h"
#include "pixel_formats.h"
#include "screen_saver.h"
#include "sdl_video.h"
#include "sdl_windows.h"
#include "termination_signals.h"
#include "window_frames.h"
#include "window_registry.h"

#include <SDL.h>

#include <algorithm>
#include <memory>
#include <strings.h>

namespace {

struct WindowClass {
    std::string name;
    ATOM atom;
    WNDPROC procedure;
};

struct User32Windows {
    std::vector<WindowClass> classes;
    ATOM nextAtom = 0xC000; // registered class atoms live in 0xC000..0xFFFF on Windows
    std::vector<std::unique_ptr<HDC__>> screenDCs;
};

User32Windows user32;

// An atom given as a class name (MAKEINTATOM) is a small integer in a pointer.
bool isAtomName(LPCSTR name) { return reinterpret_cast<std::uintptr_t>(name) < 0x10000; }

WindowClass* findClass(LPCSTR name)
{
    if (name == nullptr)
        return nullptr;
    for (WindowClass& c : user32.classes) {
        if (isAtomName(name) ? c.atom == static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name))
                             : strcasecmp(c.name.c_str(), name) == 0)
            return &c;
    }
    return nullptr;
}

bool anyVisibleWindow()
{
    const auto& windows = platform::liveWindows();
    return std::any_of(windows.begin(), windows.end(), [](HWND w) { return (w->style & WS_VISIBLE) != 0; });
}

} // namespace

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc)
{
    if (wc == nullptr || wc->lpfnWndProc == nullptr || wc->lpszClassName == nullptr ||
        isAtomName(wc->lpszClassName) || wc->lpszClassName[0] == '\0')
        return 0;
    if (findClass(wc->lpszClassName) != nullptr || user32.nextAtom == 0)
        return 0;
    user32.classes.push_back({wc->lpszClassName, user32.nextAtom, wc->lpfnWndProc});
    return user32.nextAtom++;
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE)
{
    WindowClass* c = findClass(className);
    if (c == nullptr)
        return FALSE;
    const std::string name = c->name;
    // As on Windows, a class with windows still open stays registered.
    const auto& windows = platform::liveWindows();
    if (std::any_of(windows.begin(), windows.end(), [&name](HWND w) { return w->className == name; }))
        return FALSE;
    user32.classes.erase(user32.classes.begin() + (c - user32.classes.data()));
    return TRUE;
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    const WindowClass* c = findClass(className);
    // A window that is to be seen needs a display; a hidden one does not.
    if (c == nullptr || !((style & WS_VISIBLE) ? platform::ensureDisplay() : platform::ensureVideo()))
        return nullptr;

    auto record = std::make_unique<HWND__>();
    HWND__* window = record.get();
    window->procedure = c->procedure;
    window->className = c->name;
    window->title = windowName != nullptr ? windowName : "";
    window->style = style;
    window->exStyle = exStyle;
    window->outer = {x, y, x + std::max(width, 0), y + std::max(height, 0)};
    window->dc.window = window;

    const RECT frame = platform::frameOf(style, menu != nullptr);
    window->clientWidth = std::max(0, width - (frame.right - frame.left));
    window->clientHeight = std::max(0, height - (frame.bottom - frame.top));

    // A borderless popup that covers the whole screen while a mode set with
    // CDS_FULLSCREEN holds is the fullscreen window that mode is for.
    const platform::ScreenSize screen = platform::screenSize();
    window->fullscreen = platform::fullscreenModeActive() && !platform::framed(style) && x == 0 && y == 0 &&
                         width == screen.width && height == screen.height;

    if (!platform::makeSdlWindow(*window, platform::defaultPixelFormat))
        return nullptr;
    platform::addWindow(std::move(record));
    if (style & WS_VISIBLE)
        platform::catchTerminationSignals(true);

    // Windows sends these before CreateWindowEx returns, on the caller's thread.
    CREATESTRUCTA create{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style),
                         windowName, className, exStyle};
    if (platform::sendMessage(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(window);
        return nullptr;
    }
    if (!platform::isWindow(window))
        return nullptr;
    platform::sendMessage(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(window->clientWidth, window->clientHeight));
    platform::sendMessage(window, WM_MOVE, 0, MAKELPARAM(x - frame.left, y - frame.top));
    return platform::isWindow(window) ? window : nullptr;
}

BOOL WINAPI DestroyWindow(HWND window)
{
    if (!platform::isWindow(window) || window->destroying)
        return FALSE;
    window->destroying = true;
    platform::sendMessage(window, WM_DESTROY, 0, 0);
    if (!platform::isWindow(window))
        return TRUE;
    platform::windowClosing(window);
    platform::dropMessagesFor(window);
    platform::destroySdlWindow(*window);
    platform::forgetWindow(window);
    if (!anyVisibleWindow())
        platform::catchTerminationSignals(false);
    platform::refreshScreenSaver();
    return TRUE;
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    constexpr LPARAM altDown = LPARAM{1} << 29; // the context bit of a key message
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F4 && (lParam & altDown))
            platform::sendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            platform::sendMessage(window, WM_CLOSE, 0, 0);
            break;
        case SC_SCREENSAVE:
        case SC_MONITORPOWER:
            platform::screenSaveCommandReachedDefault();
            break;
        default:
            break;
        }
        return 0;
    default:
        return 0;
    }
}

BOOL WINAPI AdjustWindowRect(RECT* rect, DWORD style, BOOL menu)
{
    if (rect == nullptr)
        return FALSE;
    const RECT frame = platform::frameOf(style, menu != FALSE);
    rect->left += frame.left;
    rect->top += frame.top;
    rect->right += frame.right;
    rect->bottom += frame.bottom;
    return TRUE;
}

HDC WINAPI GetDC(HWND window)
{
    if (window == nullptr) {
        user32.screenDCs.push_back(std::make_unique<HDC__>());
        return user32.screenDCs.back().get();
    }
    return platform::isWindow(window) ? &window->dc : nullptr;
}

int WINAPI ReleaseDC(HWND window, HDC dc)
{
    if (dc == nullptr)
        return 0;
    auto& screenDCs = user32.screenDCs;
    auto screen = std::find_if(screenDCs.begin(), screenDCs.end(), [dc](const auto& d) { return d.get() == dc; });
    if (screen != screenDCs.end()) {
        screenDCs.erase(screen);
        return 1;
    }
    // A window's own device context stays with the window.
    return platform::isWindow(window) && dc == &window->dc ? 1 : 0;
}
