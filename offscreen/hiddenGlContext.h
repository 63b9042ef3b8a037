// A GL context current on a window that is never shown, made through the same
// Win32 and WGL calls as the program's own window. Everything drawn goes to
// framebuffer objects, or to the hidden window's back buffer, which can be
// read but is never seen.
#pragma once

#include <windows.h>

namespace offscreen {

class HiddenGlContext {
public:
    // A window whose client area is width x height. Throws GlFailure naming
    // the step that failed.
    explicit HiddenGlContext(int width = 64, int height = 64);
    ~HiddenGlContext();
    HiddenGlContext(const HiddenGlContext&) = delete;
    HiddenGlContext& operator=(const HiddenGlContext&) = delete;

private:
    void release();

    bool classRegistered_ = false;
    HWND window_ = nullptr;
    HDC dc_ = nullptr;
    HGLRC context_ = nullptr;
};

} // namespace offscreen
