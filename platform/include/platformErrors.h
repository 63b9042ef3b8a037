// How the platform layer tells what went wrong beyond the Win32 results it
// returns. Every failure it meets goes one way: written once to standard
// error as "rezuro platform: ...", and remembered by kind, so that the
// program above can decide what to tell its user. The layer names no program.
// Not part of Win32: a program reads this only where it runs on our layer.
#pragma once

enum class PlatformFailure {
    noDisplay,  // a window or display mode was to be seen and no display could be reached
    video,      // SDL's video could not start at all
    window,     // SDL could not make a window
    glContext,  // a GL context could not be made or made current
    text,       // FreeType could not start: no text is drawn
    messageBox, // a message box could not appear
};

// True once the layer has reported a failure of this kind in this process.
bool platformReported(PlatformFailure kind);
