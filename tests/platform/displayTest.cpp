// Display modes, screen size, frames, the pointer counter, the adapter's name,
// the message box, the tick counter and writes to a closed pipe.
#include "display_modes.h"
#include "recordingWindow.h"
#include "window_registry.h"

#include <platformTesting.h>
#include <testGLContext.h>

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

namespace {

// True only once video has started under SDL's offscreen driver; before that SDL reports no
// driver, so callers ask for the screen size first.
bool offscreen()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::string(driver) == "offscreen";
}

DEVMODEA modeOf(DWORD width, DWORD height, DWORD bits)
{
    // Only the three flagged fields are set; every other field stays zero.
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmBitsPerPel = bits;
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    return mode;
}

TEST(DisplayModes, OnlyOfferedModesAreAcceptedAndTheScreenFollowsThem)
{
    GetSystemMetrics(SM_CXSCREEN); // starts video
    if (!offscreen())
        GTEST_SKIP() << "the virtual screen of SDL's offscreen driver";
    // SDL's offscreen driver: a virtual 1920 x 1080 desktop.
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);

    struct Case {
        DWORD width;
        DWORD height;
        DWORD bits;
        LONG result;
    };
    // Against the 1920 x 1080 virtual desktop: a size one pixel too wide, depths of 16 or 24 and a
    // larger screen are refused, while 1280 x 720 and 1920 x 1080 at 32 bits are taken.
    const Case cases[] = {
        {1921, 1080, 32, DISP_CHANGE_BADMODE},
        {1920, 1080, 16, DISP_CHANGE_BADMODE},
        {1920, 1080, 24, DISP_CHANGE_BADMODE},
        {3840, 2160, 32, DISP_CHANGE_BADMODE},
        {1280, 720, 32, DISP_CHANGE_SUCCESSFUL},
        {1920, 1080, 32, DISP_CHANGE_SUCCESSFUL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.bits));
        DEVMODEA mode = modeOf(c.width, c.height, c.bits);
        EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), c.result);
        if (c.result == DISP_CHANGE_SUCCESSFUL) {
            EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), static_cast<int>(c.width));
            EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), static_cast<int>(c.height));
        }
        // ChangeDisplaySettingsA(nullptr, 0) goes back to the desktop size after every case,
        // accepted or not, so cases do not depend on each other.
        EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1080);
    }

    // A refused mode leaves an earlier change in place; a test changes nothing.
    DEVMODEA small = modeOf(1024, 768, 32);
    ASSERT_EQ(ChangeDisplaySettingsA(&small, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    DEVMODEA bad = modeOf(1000, 700, 32);
    // The refused 1000 x 700 must leave 1024 x 768 in place, and the CDS_TEST probe of a good mode
    // succeeds without changing the screen, as the width check below shows.
    EXPECT_EQ(ChangeDisplaySettingsA(&bad, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);
    DEVMODEA probe = modeOf(1280, 720, 32);
    EXPECT_EQ(ChangeDisplaySettingsA(&probe, CDS_TEST), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    ChangeDisplaySettingsA(nullptr, 0);
}

TEST(DisplayModes, FullscreenPopupTakesTheChangedModeAndGivesItBack)
{
    GetSystemMetrics(SM_CXSCREEN);
    if (!offscreen())
        GTEST_SKIP() << "the virtual screen of SDL's offscreen driver";
    DEVMODEA mode = modeOf(1280, 720, 32);
    ASSERT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    // Under the changed 1280 x 720 mode, a popup of exactly that size counts as fullscreen and the
    // 640 x 480 one does not.
    RecordingWindow covering(WS_POPUP | WS_VISIBLE, 1280, 720);
    RecordingWindow smaller(WS_POPUP | WS_VISIBLE, 640, 480);
    ASSERT_NE(covering.handle(), nullptr);
    EXPECT_TRUE(covering.handle()->fullscreen);
    EXPECT_FALSE(smaller.handle()->fullscreen);
    // Going back to the desktop mode takes fullscreen away from the covering window.
    ChangeDisplaySettingsA(nullptr, 0);
    EXPECT_FALSE(covering.handle()->fullscreen);
}

// The RealDisplay tests run under Xvfb with one 1920 x 1080 screen of depth
// 24 (see CMakeLists.txt).
bool onFullHdXScreen()
{
    // Asking for the size starts video, which offscreen() looks at.
    const bool fullHd = GetSystemMetrics(SM_CXSCREEN) == 1920 && GetSystemMetrics(SM_CYSCREEN) == 1080;
    // The offscreen driver also reports 1920 x 1080, so it must be ruled out to be sure a real X
    // screen is in use.
    return fullHd && !offscreen();
}

TEST(RealDisplay, DepthTwentyFourScreenTakesThirtyTwoBitModeOfItsOwnSizeOnly)
{
    if (!onFullHdXScreen())
        GTEST_SKIP() << "needs an X screen of 1920 x 1080";
    DEVMODEA other = modeOf(1280, 720, 32);
    // On this depth-24 screen only its own size at 32 bits is accepted: a smaller size and a
    // 16-bit depth are refused.
    EXPECT_EQ(ChangeDisplaySettingsA(&other, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);
    DEVMODEA shallow = modeOf(1920, 1080, 16);
    EXPECT_EQ(ChangeDisplaySettingsA(&shallow, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);
    DEVMODEA mode = modeOf(1920, 1080, 32);
    ASSERT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    {
        RecordingWindow window(WS_POPUP | WS_VISIBLE, 1920, 1080);
        ASSERT_NE(window.handle(), nullptr);
        EXPECT_NE(SDL_GetWindowFlags(window.handle()->sdlWindow) & SDL_WINDOW_FULLSCREEN, 0u);
        // Restoring the mode while the window is still open takes away its fullscreen flag.
        ChangeDisplaySettingsA(nullptr, 0);
        EXPECT_EQ(SDL_GetWindowFlags(window.handle()->sdlWindow) & SDL_WINDOW_FULLSCREEN, 0u);
    }
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
}

// What a second termination signal does before the process ends: a real
// mode change cannot be seen under Xvfb, so look at the calls.
TEST(RealDisplay, RestoreAtOnceFromAnotherThreadLeavesFullscreenAndShowsThePointer)
{
    if (!onFullHdXScreen())
        GTEST_SKIP() << "needs an X screen of 1920 x 1080";
    DEVMODEA mode = modeOf(1920, 1080, 32);
    ASSERT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    {
        RecordingWindow window(WS_POPUP | WS_VISIBLE, 1920, 1080);
        ASSERT_NE(window.handle(), nullptr);
        ASSERT_NE(SDL_GetWindowFlags(window.handle()->sdlWindow) & SDL_WINDOW_FULLSCREEN, 0u);
        ShowCursor(FALSE);
        ASSERT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);

        // Joined before checking, so the restore has finished on the other thread when its results
        // are read.
        std::thread(platform::restoreDisplayAtOnce).join();
        EXPECT_EQ(SDL_GetWindowFlags(window.handle()->sdlWindow) & SDL_WINDOW_FULLSCREEN, 0u);
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
        // The pointer counter went to -1 above; this brings it back to 0, which the Pointer test
        // counts from.
        ShowCursor(TRUE);
    }
    ChangeDisplaySettingsA(nullptr, 0);
}

TEST(WindowFrames, PopupHasNoFrameAndFramedStylesGrowOutward)
{
    struct Case {
        DWORD style;
        BOOL menu;
        bool grows;
    };
    // WS_POPUP alone leaves the rectangle as it is, even when visible; WS_OVERLAPPEDWINDOW or
    // WS_CAPTION grows it, with WS_POPUP set or not.
    const Case cases[] = {{WS_POPUP, FALSE, false},
                          {WS_POPUP | WS_VISIBLE, FALSE, false},
                          {WS_POPUP | WS_VISIBLE | WS_OVERLAPPEDWINDOW, FALSE, true},
                          {WS_OVERLAPPEDWINDOW, TRUE, true},
                          {WS_CAPTION, FALSE, true}};
    for (const Case& c : cases) {
        RECT rect{0, 0, 1920, 1080};
        ASSERT_TRUE(AdjustWindowRect(&rect, c.style, c.menu));
        if (!c.grows) {
            EXPECT_EQ(rect.left, 0);
            EXPECT_EQ(rect.top, 0);
            EXPECT_EQ(rect.right, 1920);
            EXPECT_EQ(rect.bottom, 1080);
            continue;
        }
        EXPECT_LT(rect.left, 0);
        EXPECT_GT(rect.right, 1920);
        EXPECT_GT(rect.bottom, 1080);
        // The top edge lies further out than the left one, as the caption adds to the top frame.
        EXPECT_LT(rect.top, rect.left) << "a caption makes the top edge the thickest";
        EXPECT_EQ(-rect.left, rect.right - 1920) << "left and right frames match";
    }
    // A null rectangle is refused instead of being written.
    EXPECT_FALSE(AdjustWindowRect(nullptr, WS_POPUP, FALSE));
}

TEST(Pointer, ShowCursorCountsAndHidesWhileNegative)
{
    // The counter starts at 0 and the pointer is hidden while it is below 0: 0 to -1 hides, -2 and
    // back to -1 stay hidden, 0 shows it again, and 1 then 0 keep it shown.
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(ShowCursor(TRUE), 0);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    EXPECT_EQ(ShowCursor(TRUE), 1);
    EXPECT_EQ(ShowCursor(FALSE), 0);
}

TEST(DisplayDevices, AdapterZeroIsNamedAfterTheGLRenderer)
{
    DISPLAY_DEVICEA device{};
    device.cb = sizeof device;
    // Asked with no GL context of the caller's current, adapter 0 still gets a non-empty
    // description that ends inside the array.
    ASSERT_TRUE(EnumDisplayDevicesA(nullptr, 0, &device, EDD_GET_DEVICE_INTERFACE_NAME));
    ASSERT_NE(std::strlen(device.DeviceString), 0u);
    EXPECT_LT(std::strlen(device.DeviceString), sizeof device.DeviceString);

    ASSERT_TRUE(createTestGLContext(16, 16));
    EXPECT_STREQ(device.DeviceString, reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    // Asking again leaves the caller's context current.
    DISPLAY_DEVICEA again{};
    again.cb = sizeof again;
    EXPECT_TRUE(EnumDisplayDevicesA(nullptr, 0, &again, 0));
    EXPECT_NE(glGetString(GL_VERSION), nullptr) << "the test context must still be current";
    destroyTestGLContext();

    // other starts zeroed, so an empty first byte after the three refused calls (index 1, a named
    // device, a cb of 8) shows none of them wrote a description.
    DISPLAY_DEVICEA other{};
    other.cb = sizeof other;
    EXPECT_FALSE(EnumDisplayDevicesA(nullptr, 1, &other, 0));
    EXPECT_FALSE(EnumDisplayDevicesA("\\\\.\\DISPLAY1", 0, &other, 0));
    other.cb = 8; // too short to hold the description
    EXPECT_FALSE(EnumDisplayDevicesA(nullptr, 0, &other, 0));
    EXPECT_EQ(other.DeviceString[0], '\0');
}

TEST(MessageBox, TextAndCaptionAlsoGoToStandardError)
{
    // Asking for the size starts video, so offscreen() can tell whether a real dialog would
    // appear.
    GetSystemMetrics(SM_CXSCREEN);
    if (!offscreen())
        GTEST_SKIP() << "a real display would show a dialog that waits for a click";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "Window init error!", "Oh dear", MB_ICONWARNING), IDOK);
    // The caption and text go to standard error as "caption: text", followed by a notice that
    // nothing was shown.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Oh dear: Window init error!\n"
              "rezuro platform: no message box appeared: SDL_VIDEODRIVER=offscreen shows nothing on a screen.\n");
}

TEST(TickCount, WrapsAt32BitsAndDifferencesStayRight)
{
    // The counter is set 16 ms before it wraps, so a 40 ms wait crosses the wrap.
    platformSetTickCount(0xFFFFFFF0u);
    const DWORD start = GetTickCount();
    EXPECT_GE(start, 0xFFFFFFF0u);
    SDL_Delay(40);
    const DWORD later = GetTickCount();
    EXPECT_LT(later, start) << "the counter wrapped";
    // Unsigned subtraction works modulo 2^32: from start 0xFFFFFFF0 to later 0x18 the difference
    // is 0x28, i.e. 40 ms; the 5000 bound catches a difference that came out wrong.
    const DWORD elapsed = later - start;
    EXPECT_GE(elapsed, 40u);
    EXPECT_LT(elapsed, 5000u);
    // The counter is handed back to the real clock so later tests see ordinary ticks.
    platformResetTickCount();
}

// As on Windows, where a write to a pipe whose reader has gone fails: here
// SIGPIPE would end the test program instead.
TEST(BrokenPipe, WriteFailsWithEpipeAndTheProcessGoesOn)
{
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    // Cleared first, so an errno left by an earlier call cannot make the check pass.
    errno = 0;
    EXPECT_EQ(write(ends[1], ".", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(ends[1]);
}

} // namespace
