// SDL's pending input and window events, as the window messages Windows
// would post for them.
#pragma once

#include <windows.h>

#include <SDL.h>

#include <vector>

namespace platform {

struct InputMessage {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    Uint16 keyModifiers; // held when the input happened: the key state TranslateMessage sees
};

// Takes every pending SDL event (and a caught termination signal) and returns
// the messages they become, in order, for the thread's queue.
std::vector<InputMessage> takeInputMessages();

} // namespace platform
