// The thread's queue of posted messages, as the window part sees it.
#pragma once

#include <windows.h>

namespace platform {

// Drops every queued message addressed to a window that is going away.
void dropMessagesFor(HWND window);

} // namespace platform
