/*
 * Fakes of the window, GPU and Win32 calls that the host's run loop makes, each appending a line
 * to one process-wide World so tests can check the exact sequence. runProgram resets the World,
 * windowInfo and limitNoticed, lets a script set up the World, then runs rezuroMain with standard
 * output captured. Each recorded event also stores how many bytes had been written to the capture
 * by then. Time is simulated: GetTickCount returns the World's tick, which only renderFrame and
 * SwapBuffers advance. PeekMessageA hands out the messages queued for the frame about to be
 * rendered.
 */
#include "fakeWorld.h"

#include <cstring>
#include <sstream>
#include <stdexcept>

#include "gpu/framePasses.h"
#include "gpu/renderResources.h"
#include "host/runLoop.h"
#include "stdoutCapture.h"
#include "window/window.h"

// The run loop's limit flag (exposed in the tests' build of the loop).
extern unsigned char limitNoticed;

namespace fake {

// One World for the whole process, a function-local static built on first use; runProgram assigns
// over it instead of making a new one, so references taken earlier stay valid.
World& world()
{
    static World w;
    return w;
}

Run runProgram(const std::function<void(World&)>& script)
{
    // The reset comes before the script runs, so whatever the script sets survives into the run;
    // windowInfo gets the same initial value as its definition, so an hDC from an earlier run
    // cannot leak in.
    world() = World{};
    windowInfo = {nullptr, nullptr, nullptr, nullptr, 0, "ZEMA"};
    limitNoticed = 0;
    if (script)
        script(world());

    Run run;
    {
        // The capture lives only inside this block, and the output is read before it goes out of
        // scope.
        StdoutCapture capture;
        world().capture = &capture;
        run.exitCode = rezuroMain();
        run.output = capture.text();
    }
    // record() reads this pointer, so it must be cleared once the capture is gone; events recorded
    // outside a run then store 0 as their output count.
    world().capture = nullptr;
    return run;
}

// rfind(prefix, 0) == 0 is a prefix test; matches keep their recorded order, and an empty prefix
// returns every call.
std::vector<std::string> World::callsStartingWith(const std::string& prefix) const
{
    std::vector<std::string> found;
    for (const Event& e : events)
        if (e.call.rfind(prefix, 0) == 0)
            found.push_back(e.call);
    return found;
}

template <typename... Parts>
static void record(const Parts&... parts)
{
    // The fold expression streams every part into one line, so manipulators such as std::hex only
    // affect this line.
    std::ostringstream line;
    (line << ... << parts);
    World& w = world();
    w.events.push_back({line.str(), w.capture ? w.capture->written() : 0});
}

// Known handles print as fixed words so expected call strings do not depend on addresses; null is
// checked first, and any other pointer prints as its address.
static std::string name(const void* handle)
{
    if (!handle)
        return "null";
    if (handle == instance)
        return "instance";
    if (handle == dc)
        return "dc";
    if (handle == &windowInfo)
        return "windowInfo";
    std::ostringstream out;
    out << handle;
    return out.str();
}

} // namespace fake

using fake::name;
using fake::record;
using fake::World;
using fake::world;

// --- the window and the GPU ---------------------------------------------------

WindowInfo windowInfo = {nullptr, nullptr, nullptr, nullptr, 0, "ZEMA"};

int initWindow(WindowInfo* info)
{
    // Returns initWindowResult unchanged, so a script picks failure by setting it to 0; only a
    // non-zero result hands back the fake dc.
    record("initWindow(", name(info), ", fullscreen=", info->fullscreen, ", ", name(info->hInstance), ")");
    if (world().initWindowResult)
        info->hDC = fake::dc;
    return world().initWindowResult;
}

void closeWindow(WindowInfo* info) { record("closeWindow(", name(info), ")"); }

RenderState renderState;
void initResources() { record("initResources"); }
void initResourcesSized(GLsizei, GLsizei) {}
void accumulatePass() {}
void presentPass() {}

void renderFrame(float elapsedSeconds)
{
    World& w = world();
    // The count goes up before the comparison, so a frameLimit of 3 lets frames 1 to 3 through and
    // throws on the fourth, turning a loop that never stops into a failure instead of a hang.
    if (++w.framesRendered > w.frameLimit)
        throw std::runtime_error("the loop did not stop");
    w.renderArgs.push_back(elapsedSeconds);
    w.tick += w.msPerFrame;
    record("renderFrame");
}

// --- Win32 ------------------------------------------------------------------------

HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName)
{
    record("GetModuleHandleA(", moduleName ? moduleName : "null", ")");
    return fake::instance;
}

BOOL WINAPI EnumDisplayDevicesA(LPCSTR device, DWORD index, DISPLAY_DEVICEA* displayDevice, DWORD flags)
{
    // Only cb may be set on the way in.
    DISPLAY_DEVICEA clean = {};
    // Copying only cb into a zeroed struct and comparing bytes shows whether the caller left every
    // other field zero.
    clean.cb = displayDevice->cb;
    const bool onlySize = std::memcmp(&clean, displayDevice, sizeof clean) == 0;
    record("EnumDisplayDevicesA(", device ? device : "null", ", ", index, ", cb=", displayDevice->cb,
           onlySize ? "" : " with other fields set", ", ", flags, ")");
    // An adapter left as nullopt makes the call fail, as for a machine with no adapter 0.
    if (!world().adapter)
        return FALSE;
    // At most size minus one bytes are copied, so the last byte keeps what the caller left there,
    // zero when the struct was cleared.
    std::strncpy(displayDevice->DeviceString, world().adapter->c_str(), sizeof displayDevice->DeviceString - 1);
    std::strcpy(displayDevice->DeviceName, "\\\\.\\DISPLAY1");
    return TRUE;
}

BOOL WINAPI PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    World& w = world();
    // Odd arguments are recorded as an event rather than failing here, so a test comparing the
    // full call list catches them.
    if (window || filterMin || filterMax || removeFlags != PM_REMOVE)
        record("PeekMessageA with unexpected arguments");
    // Queues are keyed by the number of the next frame: messages under key 1 arrive before the
    // first renderFrame. operator[] creates an empty queue for keys never set, which just returns
    // FALSE.
    auto& queue = w.messagesBeforeFrame[w.framesRendered + 1];
    if (queue.empty())
        return FALSE;
    *msg = MSG{};
    msg->message = queue.front();
    queue.erase(queue.begin());
    return TRUE;
}

BOOL WINAPI TranslateMessage(const MSG* msg)
{
    record("TranslateMessage(", std::hex, msg->message, ")");
    return FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg)
{
    record("DispatchMessageA(", std::hex, msg->message, ")");
    return 0;
}

// Time only moves when renderFrame or SwapBuffers adds to tick, so elapsed times are exact
// multiples of msPerFrame and msPerSwap.
DWORD WINAPI GetTickCount() { return world().tick; }

BOOL WINAPI SwapBuffers(HDC dc)
{
    record("SwapBuffers(", name(dc), ")");
    world().tick += world().msPerSwap;
    return TRUE;
}

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    // Always answers IDOK; the type prints in hex, so the warning-icon flag shows as 30 in the
    // expected calls.
    record("MessageBoxA(", name(owner), ", ", text, ", ", caption, ", ", std::hex, type, ")");
    return IDOK;
}
