// The list of live windows, oldest first, and the look-ups over it.
#include "window_registry.h"

#include <algorithm>

namespace platform {
namespace {

// Records own the window memory; handles holds the same pointers in the same order, so look-ups
// scan plain handles.
struct LiveWindows {
    std::vector<std::unique_ptr<HWND__>> records;
    std::vector<HWND> handles;
    unsigned generation = 0; // bumped whenever a window appears or goes away
};

LiveWindows live;

} // namespace

HWND addWindow(std::unique_ptr<HWND__> record)
{
    HWND window = record.get();
    live.records.push_back(std::move(record));
    live.handles.push_back(window);
    ++live.generation;
    return window;
}

void forgetWindow(HWND window)
{
    // A window that is not in the list still bumps the generation.
    std::erase(live.handles, window);
    std::erase_if(live.records, [window](const auto& w) { return w.get() == window; });
    ++live.generation;
}

bool isWindow(HWND window)
{
    // Membership is decided by pointer value alone; the record is never read.
    return window != nullptr && std::find(live.handles.begin(), live.handles.end(), window) != live.handles.end();
}

HWND windowFromSdlId(Uint32 id)
{
    // Windows without an SDL window are skipped, and the first match wins.
    for (HWND w : live.handles)
        if (w->sdlWindow != nullptr && SDL_GetWindowID(w->sdlWindow) == id)
            return w;
    return nullptr;
}

const std::vector<HWND>& liveWindows() { return live.handles; }

HWND foregroundWindow()
{
    // Handles are oldest first, so walking backwards finds the newest visible window.
    for (auto it = live.handles.rbegin(); it != live.handles.rend(); ++it)
        if ((*it)->style & WS_VISIBLE)
            return *it;
    return nullptr;
}

HWND focusWindow()
{
    // When SDL reports no focus, or a focus window that no record here holds, the newest visible
    // window stands in.
    if (SDL_Window* focus = SDL_GetKeyboardFocus())
        if (HWND w = windowFromSdlId(SDL_GetWindowID(focus)))
            return w;
    return foregroundWindow();
}

LRESULT sendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // An unknown handle, or one without a procedure, gets 0 and no call is made.
    if (!isWindow(window) || window->procedure == nullptr)
        return 0;
    return window->procedure(window, message, wParam, lParam);
}

unsigned windowGeneration() { return live.generation; }

} // namespace platform
