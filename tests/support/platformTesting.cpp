// The test build's wglGetProcAddress and clock, linked in front of the
// platform layer's own (which then are not linked), with the controls of
// platformTesting.h.
#include "platformTesting.h"

#include "kernel32_clock.h"
#include "wgl_state.h"

#include <chrono>
#include <set>
#include <string>

namespace {

struct TestControls {
    std::set<std::string, std::less<>> hiddenNames;
    std::uint64_t clockOffset = 0; // added to the clock's reading, modulo 2^64
};

TestControls controls;

std::uint64_t systemMilliseconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

} // namespace

void platformHideProcAddress(const char* name)
{
    if (name != nullptr)
        controls.hiddenNames.emplace(name);
}

void platformClearHiddenProcAddresses() { controls.hiddenNames.clear(); }

void platformSetTickCount(DWORD value) { controls.clockOffset = value - systemMilliseconds(); }

void platformResetTickCount() { controls.clockOffset = 0; }

PROC WINAPI wglGetProcAddress(LPCSTR name)
{
    if (name != nullptr && controls.hiddenNames.contains(name))
        return nullptr;
    return platform::driverProcAddress(name);
}

namespace platform {

std::uint64_t clockMilliseconds() { return systemMilliseconds() + controls.clockOffset; }

} // namespace platform
