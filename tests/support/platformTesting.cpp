// The test build's wglGetProcAddress and clock, linked in front of the
// platform layer's own (which then are not linked), with the controls of
// platformTesting.h.
#include "platformTesting.h"

#include "kernel32_clock.h"
#include "wgl_state.h"

#include <chrono>
#include <map>
#include <set>
#include <string>

namespace {

struct TestControls {
    std::set<std::string, std::less<>> hiddenNames;
    std::map<std::string, std::intptr_t, std::less<>> junkAnswers;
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

void platformAnswerJunkFor(const char* name, std::intptr_t junk)
{
    if (name != nullptr)
        controls.junkAnswers[name] = junk;
}

void platformClearHiddenProcAddresses()
{
    controls.hiddenNames.clear();
    controls.junkAnswers.clear();
}

void platformSetTickCount(DWORD value) { controls.clockOffset = value - systemMilliseconds(); }

void platformResetTickCount() { controls.clockOffset = 0; }

PROC WINAPI wglGetProcAddress(LPCSTR name)
{
    if (name != nullptr && controls.hiddenNames.contains(name))
        return nullptr;
    if (name != nullptr)
        if (const auto junk = controls.junkAnswers.find(name); junk != controls.junkAnswers.end())
            return reinterpret_cast<PROC>(junk->second);
    return platform::driverProcAddress(name);
}

namespace platform {

std::uint64_t clockMilliseconds() { return systemMilliseconds() + controls.clockOffset; }

} // namespace platform
