// Test controls of our platform layer that no program has: GL names the
// driver seems to lack, and a tick counter near its wrap. They replace, at
// link time, the layer's wglGetProcAddress and its clock with versions that
// obey these controls; a test executable that links rezuro_platform_testing
// gets them, the programs never do. Not part of Win32.
#pragma once

#include <windows.h>

#include <cstdint>

// wglGetProcAddress answers null for this name from now on, as a driver that
// lacks the function would.
void platformHideProcAddress(const char* name);
// wglGetProcAddress answers `junk` (1, 2, 3 or -1) for this name from now on,
// as some Windows drivers answer for a name they lack.
void platformAnswerJunkFor(const char* name, std::intptr_t junk);
// Every name is answered by the driver again.
void platformClearHiddenProcAddresses();

// GetTickCount reads `value` now and counts on from there (wrapping at 2^32).
void platformSetTickCount(DWORD value);
// GetTickCount follows the system's clock again.
void platformResetTickCount();
