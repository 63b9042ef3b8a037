/*
 * Builds a window that is never shown and a WGL context current on it, one step at a time, for
 * offscreen drawing. All live contexts share one window class through a count: the first registers
 * it, and the last release unregisters it. A failing step calls release, which undoes the earlier
 * steps in reverse order, and then throws a GlFailure naming the step. The destructor also calls
 * release, and release clears each handle, so a second call does nothing.
 */
#include "offscreen/hiddenGlContext.h"

#include "offscreen/glFailures.h"

#include <string>

namespace offscreen {
namespace {

constexpr const char* windowClass = "rezuroHiddenGL";

// The class is registered while any hidden context exists.
int liveContexts = 0;

GlFailure failedStep(const char* step) { return GlFailure(std::string("no OpenGL context: ") + step + " failed"); }

} // namespace

HiddenGlContext::HiddenGlContext(int width, int height)
{
    const HINSTANCE instance = GetModuleHandleA(nullptr);
    // Cleans up before the throw, because a constructor that throws runs no destructor.
    const auto fail = [this](const char* step) {
        release();
        return failedStep(step);
    };
    // Checked before anything is acquired, so there is nothing to release.
    if (width <= 0 || height <= 0)
        throw failedStep("asking for a positive size");
    if (liveContexts == 0) {
        WNDCLASSA wc{};
        wc.style = CS_OWNDC;
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = instance;
        wc.lpszClassName = windowClass;
        if (RegisterClassA(&wc) == 0)
            throw fail("registering the window class");
    }
    ++liveContexts;
    // Set right after the count rises, so release lowers the count exactly once, even if creating
    // the window below fails.
    classRegistered_ = true;
    // A popup has no frame, so the window's size is its client size. Without
    // WS_VISIBLE it never appears.
    window_ = CreateWindowExA(0, windowClass, "rezuro", WS_POPUP, 0, 0, width, height, nullptr, nullptr, instance,
                              nullptr);
    if (window_ == nullptr)
        throw fail("creating the hidden window");
    dc_ = GetDC(window_);
    if (dc_ == nullptr)
        throw fail("getting the window's device context");
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof pfd;
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cAlphaBits = 8;
    pfd.cDepthBits = 24;
    pfd.iLayerType = PFD_MAIN_PLANE;
    const int format = ChoosePixelFormat(dc_, &pfd);
    if (format == 0)
        throw fail("choosing a pixel format");
    if (!SetPixelFormat(dc_, format, &pfd))
        throw fail("setting the pixel format");
    context_ = wglCreateContext(dc_);
    if (context_ == nullptr)
        throw fail("creating the GL context");
    if (!wglMakeCurrent(dc_, context_))
        throw fail("making the GL context current");
}

HiddenGlContext::~HiddenGlContext() { release(); }

void HiddenGlContext::release()
{
    if (context_ != nullptr) {
        // The context stops being current before it is deleted.
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(context_);
        context_ = nullptr;
    }
    if (dc_ != nullptr) {
        ReleaseDC(window_, dc_);
        dc_ = nullptr;
    }
    if (window_ != nullptr) {
        DestroyWindow(window_);
        window_ = nullptr;
    }
    if (classRegistered_) {
        classRegistered_ = false;
        if (--liveContexts == 0)
            UnregisterClassA(windowClass, GetModuleHandleA(nullptr));
    }
}

} // namespace offscreen
