// OPENGL32 wglGetProcAddress. Alone in its file on purpose: a test build may
// link a wglGetProcAddress of its own in front of it (one that can hide names,
// as a driver without them would), and then this file is not linked at all.
#include "wgl_state.h"

PROC WINAPI wglGetProcAddress(LPCSTR name) { return platform::driverProcAddress(name); }
