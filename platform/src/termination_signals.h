// Ctrl+C, SIGTERM and SIGHUP become a close request to the program's windows;
// a second one while that request is pending ends the process at once, after
// giving the display mode and the pointer back. While a message box is up, a
// termination signal takes the box down and ends the process.
//
// Who owns the signals: this module only while a visible window or a message
// box exists; it installs its handler when the first one appears and, when
// the last one goes, puts back exactly the handling it found (the default,
// or a handler a program installed before). A window that is never shown (a
// hidden GL context) does not make it take them, so a program that handles
// these signals itself, and shows no window, keeps them throughout.
#pragma once

namespace platform {

// Catches the three signals while a visible window exists; restores the
// previous handling when there is none (and no box is up).
void catchTerminationSignals(bool on);
// True once for each caught signal (or burst of signals) since the last call.
bool takeTerminationRequest();

// PostQuitMessage tells this: from then on the quit is pending, and the next
// signal ends the process at once.
void noteQuitPosted();

// Marks the time a message box is up: the box runs in a child process of ours
// (zenity or SDL's own X11 box), which a signal ending us would leave behind.
void messageBoxShown(bool on);
// True once a termination signal has begun ending the process; the thread
// that showed a box must then wait for that, not go on.
bool terminationUnderway();

} // namespace platform
