// Window frames in the classic Windows look at 96 dpi: how far a window with a
// given style reaches beyond its client area.
#pragma once

#include <windows.h>

namespace platform {

// True when the style has a border or a caption.
bool framed(DWORD style);
// The frame around a client area of zero size at the origin: left and top
// negative, right and bottom positive (what AdjustWindowRect adds).
RECT frameOf(DWORD style, bool menu);

} // namespace platform
