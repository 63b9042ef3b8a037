// KERNEL32: the module handle and the millisecond tick counter.
#include "kernel32_clock.h"

#include <windows.h>

#include <csignal>

struct HINSTANCE__ {
    int unused;
};

namespace {
HINSTANCE__ processModule{};

// On Windows a write to a pipe whose reader has gone fails with an error; on
// Linux it would end the process with SIGPIPE, before it could give the
// display back. Writes fail here too, from the start of the process.
[[maybe_unused]] const bool writesToClosedPipesFail = [] {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}();
} // namespace

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName)
{
    // Only the process's own module is known by a null name; we load no others.
    return moduleName == nullptr ? &processModule : nullptr;
}

DWORD WINAPI GetTickCount()
{
    // Milliseconds since boot, cut to 32 bits as on Windows, so it wraps after
    // about 49.7 days (unsigned arithmetic wraps the same way).
    return static_cast<DWORD>(platform::clockMilliseconds());
}
