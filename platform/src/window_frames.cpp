// Frame sizes of the classic Windows look at 96 dpi.
#include "window_frames.h"

namespace platform {
namespace {

// WS_CAPTION is WS_BORDER | WS_DLGFRAME, so both bits must be set for a caption.
bool hasCaption(DWORD style) { return (style & WS_CAPTION) == WS_CAPTION; }

int frameThickness(DWORD style)
{
    // A sizing frame outweighs a thin border: 8 pixels against 3.
    if (style & WS_THICKFRAME)
        return 8;
    if (style & (WS_BORDER | WS_DLGFRAME))
        return 3;
    return 0;
}

} // namespace

bool framed(DWORD style) { return frameThickness(style) > 0 || hasCaption(style); }

RECT frameOf(DWORD style, bool menu)
{
    const LONG thickness = frameThickness(style);
    const LONG caption = hasCaption(style) ? 23 : 0;
    const LONG menuBar = menu ? 20 : 0;
    // For example, WS_OVERLAPPEDWINDOW with a menu gives {-8, -51, 8, 8}, since the top adds 8 +
    // 23 + 20.
    return RECT{-thickness, -(thickness + caption + menuBar), thickness, thickness};
}

} // namespace platform
