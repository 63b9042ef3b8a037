// Stopping a run by signal without losing what it rendered: SIGINT, SIGTERM
// and SIGHUP (Ctrl+C, Ctrl+Break on Windows) ask the run to stop at the next
// tile boundary; a second signal ends the process at once, removing the
// temporary file being written, if any.
//
// Who owns the signals. A process has one owner of these three signals at a
// time, and in rezuro-still that is this file, from installStopSignals (before
// any window exists) to the end of the process. The other module that
// handles them, the platform layer's termination signals (the live program's
// Ctrl+C as a close request), takes them only while a visible window or a
// message box exists and then gives back exactly the handling it found. The
// tools' GL context sits on a window that is never shown and they show no
// message box, so the platform layer never takes the signals from a tool; a
// tool that did show a window would lend them to the platform layer for as
// long as the window is up. The render loop reads stopSignal() between
// tiles; the handler itself does only what a handler may (atomics, write,
// unlink, _exit).
#pragma once

#include <filesystem>
#include <string_view>

namespace still {

void installStopSignals();

// The signal that asked the run to stop, or 0 while none has arrived.
int stopSignal();

// Where no work would be lost (merge), the first signal already ends the
// process at once; message is printed then, before the exit status 128 + signal.
void endAtOnceOnSignal(std::string_view message);

// What the handler writes on standard error at the first signal (the run
// stops at the end of the tile) and at a second one (stopped at once), each
// ending in a newline; the plain sentences until this is called. For the
// JSON progress stream, which needs whole lines of its own.
void setStopSignalTexts(std::string_view stopping, std::string_view second);

// The temporary file that an ending by signal removes, while it exists.
void noteTemporaryFile(const std::filesystem::path& file);
void forgetTemporaryFile();

// Held around creating the temporary file and noting it, and around removing
// it and forgetting it: an ending by signal in between would leave the file
// behind (created, not yet noted) or remove a name no longer ours. While it is
// held, a signal that would end the process at once is only recorded, and the
// process ends as it is let go, with the note then true.
class SignalEndingHeld {
public:
    SignalEndingHeld();
    ~SignalEndingHeld();
    SignalEndingHeld(const SignalEndingHeld&) = delete;
    SignalEndingHeld& operator=(const SignalEndingHeld&) = delete;
};

} // namespace still
