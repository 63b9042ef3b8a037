#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "pointerProbe.h"
#include "process.h"
#include "xserver.h"

namespace {

using Env = std::map<std::string, std::optional<std::string>>;

// One 1920 x 1080 frame takes about a minute on a two-core machine with
// Mesa's software rasteriser, longer when the machine is busy.
constexpr auto startUpTimeout = 180s;
constexpr auto frameTimeout = 300s;

const std::string reportPattern = R"((?:[ -~]{1,30}\n){6}\n)"
                                  R"(-=\{ rezuro basecode v 2024-06-01 \}=-\n)"
                                  R"(-=\{          Vosk / DoLB         \}=-\n\n)"
                                  R"(     What's inside: [ -~]+\n)"
                                  R"( Render resolution: 1920 x 1080\n)"
                                  R"(  Max precalc time: 30\.00 secs\n)"
                                  R"(        Max frames: 512\n)"
                                  R"(            Limits: NOT enforced\n)";
const std::string renderingLine = "\nRendering (Close this window or Esc on render window to abort)\n\n";
const std::string boxText = "Oh dear: Window init error! We're gonna have to abort...\n";
// What standard error says on a first and on a second termination signal.
const std::string stopSoonNotice =
    "rezuro: stopping after the frame in progress and the next one; press Ctrl+C again to stop now.\n";
const std::string stoppedNotice = "rezuro: stopped at once; display mode and pointer restored.\n";

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Checks the whole transcript of a run that drew from fewest to most frames;
// empty when it is right, else what is wrong. A software-rendered frame takes
// longer than the 30 s limit, so the limit notice comes after the first or
// the second dot, depending on when the driver does the work.
std::string transcriptFault(const std::string& out, int fewest, int most)
{
    // Each program gets an OK line or its compile log (Mesa warns about the
    // path tracer's globals when its shader cache is cold); a log with an
    // error means a broken shader.
    if (has(out, "error"))
        return "a shader compile log reports an error";
    const std::regex whole(reportPattern +
                           R"(\nCompiling shaders\.\.\.\n)"
                           R"((?:Shader prog [0-9]+: OK\n|SHADER COMPILE LOG \(Prog [0-9]+\):\n(?:[^\n]+\n)+\n){2})"
                           R"(\nRendering \(Close this window or Esc on render window to abort\)\n\n)"
                           R"((\.*)(\n\[LIMIT HIT: ([0-9]+)/512 frames, ([0-9]+\.[0-9]{2})/30\.00 secs\]\n)?(\.*))");
    std::smatch m;
    if (!std::regex_match(out, m, whole))
        return "the transcript does not have the expected form";
    const int before = static_cast<int>(m[1].length());
    const int after = static_cast<int>(m[5].length());
    if (before + after < fewest || before + after > most)
        return "expected " + std::to_string(fewest) + " to " + std::to_string(most) + " dots, got " +
               std::to_string(before + after);
    if (m[2].matched) {
        if (std::stoi(m[3]) != before)
            return "the limit notice counts " + m[3].str() + " frames after " + std::to_string(before) + " dots";
        if (std::stod(m[4]) < 30.0)
            return "the limit notice came before 30 s: " + m[4].str();
    }
    return "";
}

// Mesa's shader cache is off, so every run compiles as on a fresh machine and
// prints what the driver's compiler says.
Env onDisplay(const XServer& x)
{
    return {{"DISPLAY", x.display()},
            {"WAYLAND_DISPLAY", {}},
            {"SDL_VIDEODRIVER", {}},
            {"MESA_SHADER_CACHE_DISABLE", "true"}};
}

CommandResult x11(const XServer& x, std::vector<std::string> argv) { return runCommand(std::move(argv), onDisplay(x)); }

// The window ids of the windows titled exactly so.
std::string windowsNamed(const XServer& x, const std::string& title)
{
    return x11(x, {"xdotool", "search", "--name", "^" + title + "$"}).out;
}

// The id of the "Oh dear" box, if one is on the screen.
std::optional<std::string> boxWindow(const XServer& x)
{
    const std::string tree = x11(x, {"xwininfo", "-root", "-tree"}).out;
    std::smatch m;
    if (std::regex_search(tree, m, std::regex(R"((0x[0-9a-f]+) "Oh dear")")))
        return m[1].str();
    return std::nullopt;
}

bool renderingStarted(const std::string& out, const std::string&) { return out.ends_with(renderingLine); }
bool firstFrameShown(const std::string& out, const std::string&) { return has(out, renderingLine + "."); }

class UserSessionTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "xdotool", "xwd", "xwininfo", "convert"})
            if (!onPath(tool))
                GTEST_SKIP() << tool << " is not installed; the end-to-end tests need Xvfb, xdotool, x11-apps "
                                        "(xwd, xwininfo) and ImageMagick";
    }

    // Screenshot of the whole screen, kept next to the test for a look, and
    // its mean brightness from 0 to 1.
    double screenshot(const XServer& x, const std::string& name)
    {
        const std::string xwd = name + ".xwd";
        const CommandResult grab = x11(x, {"xwd", "-root", "-silent", "-out", xwd});
        EXPECT_EQ(grab.exitCode, 0) << grab.err;
        runCommand({"convert", xwd, name + ".png"});
        const CommandResult mean = runCommand({"convert", xwd, "-format", "%[fx:mean]", "info:"});
        std::filesystem::remove(xwd);
        return mean.exitCode == 0 ? std::stod(mean.out) : -1.0;
    }

    // Starts the program on x, waits for the window, lets quitAction end the
    // run while the first frame is drawn, and checks what the user sees.
    void runAndQuit(const std::string& name, const std::function<void(const XServer&, Process&)>& quitAction)
    {
        XServer x("1920x1080x24");
        Process program({REZURO_PROGRAM}, onDisplay(x));
        ASSERT_TRUE(program.waitFor(renderingStarted, startUpTimeout)) << program.out() << program.err();

        const std::string windows = windowsNamed(x, "rezuro by Vosk");
        ASSERT_FALSE(windows.empty()) << "no window titled \"rezuro by Vosk\"";
        const CommandResult geometry = x11(x, {"xdotool", "getwindowgeometry", windows.substr(0, windows.find('\n'))});
        EXPECT_TRUE(has(geometry.out, "Position: 0,0") && has(geometry.out, "Geometry: 1920x1080"))
            << geometry.out;
        EXPECT_EQ(pointerVisible(x.display()), false) << "the pointer shows over the render window";

        // The request waits in the queue until the first frame is done; that
        // frame is shown, one more is drawn, and the program ends.
        quitAction(x, program);
        ASSERT_TRUE(program.waitFor(firstFrameShown, frameTimeout)) << program.out() << program.err();
        EXPECT_GT(screenshot(x, "e2e_" + name), 0.01) << "the first frame left the screen black";

        const std::optional<int> exitCode = program.waitExit(frameTimeout);
        ASSERT_TRUE(exitCode) << "still running: " << program.out();
        EXPECT_EQ(*exitCode, 0);
        EXPECT_EQ(transcriptFault(program.out(), 2, 2), "") << program.out();
        EXPECT_EQ(windowsNamed(x, "rezuro by Vosk"), "");
        EXPECT_EQ(pointerVisible(x.display()), true) << "the pointer stays hidden after the run";
    }
};

TEST_F(UserSessionTest, EscEndsTheRunAfterOneMoreFrame)
{
    runAndQuit("esc", [](const XServer& x, Process&) {
        const CommandResult key = x11(x, {"xdotool", "key", "Escape"});
        EXPECT_EQ(key.exitCode, 0) << key.err;
    });
}

TEST_F(UserSessionTest, AltF4EndsTheRunAfterOneMoreFrame)
{
    runAndQuit("altf4", [](const XServer& x, Process&) {
        const CommandResult key = x11(x, {"xdotool", "key", "alt+F4"});
        EXPECT_EQ(key.exitCode, 0) << key.err;
    });
}

TEST_F(UserSessionTest, TerminationSignalEndsTheRunLikeACloseRequest)
{
    runAndQuit("sigterm", [](const XServer&, Process& program) { program.signal(SIGTERM); });
}

TEST_F(UserSessionTest, ClosedOutputLosesTheTextNotTheRun)
{
    XServer x("1920x1080x24");
    Process program({REZURO_PROGRAM}, onDisplay(x));
    ASSERT_TRUE(program.waitFor(renderingStarted, startUpTimeout)) << program.out() << program.err();

    // The reader goes away, as `| head` does, or `| tee` ended by Ctrl+C. The
    // dot after the first frame then meets a closed pipe; the run goes on.
    program.closeOutput();
    const auto deadline = std::chrono::steady_clock::now() + frameTimeout;
    while (screenshot(x, "e2e_closed_output") <= 0.01 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5s);
    ASSERT_FALSE(program.waitExit(3s)) << "the run ended after the first frame: " << program.err();

    program.signal(SIGTERM);
    const std::optional<int> exitCode = program.waitExit(frameTimeout);
    ASSERT_TRUE(exitCode) << "still running";
    EXPECT_EQ(*exitCode, 0);
    EXPECT_EQ(program.err(), stopSoonNotice);
    EXPECT_EQ(windowsNamed(x, "rezuro by Vosk"), "");
    EXPECT_EQ(pointerVisible(x.display()), true) << "the pointer stays hidden after the run";
}

TEST_F(UserSessionTest, SecondSignalEndsTheRunAtOnce)
{
    struct Case {
        int first;
        int second;
        std::chrono::milliseconds gap;
    };
    // A frame takes a minute or more here, so an end within seconds of the
    // second signal is "at once".
    for (const Case& c : {Case{SIGINT, SIGINT, 300ms}, Case{SIGTERM, SIGHUP, 5s}}) {
        SCOPED_TRACE("signals " + std::to_string(c.first) + " and " + std::to_string(c.second));
        XServer x("1920x1080x24");
        Process program({REZURO_PROGRAM}, onDisplay(x));
        ASSERT_TRUE(program.waitFor(renderingStarted, startUpTimeout)) << program.out() << program.err();
        // The window is mapped, and the pointer over it hidden, soon after.
        bool hidden = false;
        for (int attempt = 0; attempt < 20 && !hidden; ++attempt) {
            hidden = pointerVisible(x.display()) == false;
            if (!hidden)
                std::this_thread::sleep_for(500ms);
        }
        EXPECT_TRUE(hidden) << "the pointer shows over the render window";

        program.signal(c.first);
        EXPECT_TRUE(program.waitFor([](const std::string&, const std::string& err) { return err == stopSoonNotice; },
                                    10s))
            << program.err();
        std::this_thread::sleep_for(c.gap);
        program.signal(c.second);

        const std::optional<int> exitCode = program.waitExit(30s);
        ASSERT_TRUE(exitCode) << "still running: " << program.out();
        EXPECT_EQ(*exitCode, -c.second) << "ended otherwise than by the second signal";
        EXPECT_EQ(program.err(), stopSoonNotice + stoppedNotice);
        EXPECT_EQ(transcriptFault(program.out(), 0, 1), "") << program.out();
        EXPECT_EQ(windowsNamed(x, "rezuro by Vosk"), "");
        EXPECT_EQ(pointerVisible(x.display()), true);
    }
}

TEST_F(UserSessionTest, WithoutAReachableDisplayTheProgramSaysSoAndExitsOne)
{
    struct Case {
        const char* name;
        std::optional<std::string> display;
        std::string said;
    };
    const Case cases[] = {
        {"unset", std::nullopt, "rezuro platform: no display found: DISPLAY is not set.\n"},
        {"no server there", ":4711", "rezuro platform: no display found: cannot reach the display \":4711\".\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Process program({REZURO_PROGRAM},
                        {{"DISPLAY", c.display}, {"WAYLAND_DISPLAY", {}}, {"SDL_VIDEODRIVER", {}}});
        const std::optional<int> exitCode = program.waitExit(60s);
        ASSERT_TRUE(exitCode) << "still running: " << program.out();
        EXPECT_EQ(*exitCode, 1) << "a start that failed reported success";
        // The report, and nothing after it on standard output.
        EXPECT_TRUE(std::regex_match(program.out(), std::regex(reportPattern))) << program.out();
        const std::string& err = program.err();
        const std::size_t said = err.find(c.said);
        const std::size_t hint = err.find("rezuro: without a display, rezuro-still renders the picture to a file");
        const std::size_t box = err.find(boxText);
        const std::size_t why = err.find("rezuro platform: no message box appeared: no display found.\n");
        EXPECT_TRUE(said != std::string::npos && hint != std::string::npos && box != std::string::npos &&
                    why != std::string::npos)
            << err;
        // The platform says what it found; the program, at the end, what to do.
        EXPECT_TRUE(said < box && box < why && why < hint) << err;
    }
}

TEST_F(UserSessionTest, WithTheOffscreenDriverChosenTheProgramRendersHeadless)
{
    Process program({REZURO_PROGRAM}, {{"DISPLAY", {}},
                                      {"WAYLAND_DISPLAY", {}},
                                      {"SDL_VIDEODRIVER", "offscreen"},
                                      {"MESA_SHADER_CACHE_DISABLE", "true"}});
    ASSERT_TRUE(program.waitFor(renderingStarted, startUpTimeout)) << program.out() << program.err();
    program.signal(SIGTERM);

    // The signal races the loop. Landing before the first pump, it ends the
    // run after that iteration's frame; offscreen a swap does not wait for the
    // frame's work, so it may also land after the second frame's pump, and
    // then that frame and one more are drawn.
    const std::optional<int> exitCode = program.waitExit(2 * frameTimeout);
    ASSERT_TRUE(exitCode) << "still running: " << program.out();
    EXPECT_EQ(*exitCode, 0);
    EXPECT_EQ(transcriptFault(program.out(), 1, 3), "") << program.out();
}

TEST_F(UserSessionTest, RefusedDisplayModeShowsTheBoxAndExitsOne)
{
    // This screen offers no 1920 x 1080 mode.
    XServer x("1280x720x24");
    Process program({REZURO_PROGRAM}, onDisplay(x));
    ASSERT_TRUE(program.waitFor([&](const std::string&, const std::string& err) { return has(err, boxText); },
                                startUpTimeout))
        << program.out() << program.err();

    // Dismiss the box as a user would, with Return. The key is sent to the
    // box itself: with no window manager, focus follows the pointer, which
    // need not be over the box.
    std::optional<int> exitCode;
    bool boxSeen = false;
    for (int attempt = 0; attempt < 30 && !exitCode; ++attempt) {
        if (const std::optional<std::string> box = boxWindow(x)) {
            boxSeen = true;
            x11(x, {"xdotool", "key", "--window", *box, "Return"});
        }
        exitCode = program.waitExit(1s);
    }
    EXPECT_TRUE(boxSeen) << "no window titled \"Oh dear\" appeared";
    ASSERT_TRUE(exitCode) << "the box was not dismissed";
    EXPECT_EQ(*exitCode, 1);
    // The report, and nothing after it: no shaders are built.
    EXPECT_TRUE(std::regex_match(program.out(), std::regex(reportPattern))) << program.out();
    EXPECT_EQ(program.err(), boxText);
    EXPECT_EQ(windowsNamed(x, "rezuro by Vosk"), "");
}

TEST_F(UserSessionTest, TerminationSignalTakesTheBoxDownWithTheProgram)
{
    XServer x("1280x720x24");
    Process program({REZURO_PROGRAM}, onDisplay(x));
    bool boxSeen = false;
    for (int attempt = 0; attempt < 60 && !boxSeen; ++attempt) {
        boxSeen = boxWindow(x).has_value();
        if (!boxSeen)
            std::this_thread::sleep_for(500ms);
    }
    ASSERT_TRUE(boxSeen) << "no window titled \"Oh dear\" appeared: " << program.err();

    program.signal(SIGTERM);
    // The pipes close only when the box's own process has gone too.
    const std::optional<int> exitCode = program.waitExit(20s);
    ASSERT_TRUE(exitCode) << "still running, or the box's process is";
    EXPECT_EQ(*exitCode, -SIGTERM);
    EXPECT_EQ(boxWindow(x), std::nullopt) << "the box stayed on the screen";
}

TEST_F(UserSessionTest, WhereNoBoxCanAppearStandardErrorSaysWhy)
{
    // No zenity to be found, and only the server's built-in font, which SDL's
    // own X11 box cannot use.
    XServer x("1280x720x24", {"-fp", "built-ins"});
    Env env = onDisplay(x);
    env["PATH"] = "/nonexistent";
    Process program({REZURO_PROGRAM}, env);
    const std::optional<int> exitCode = program.waitExit(60s);
    ASSERT_TRUE(exitCode) << "still running: " << program.err();
    EXPECT_EQ(*exitCode, 1);
    EXPECT_TRUE(std::regex_match(program.out(), std::regex(reportPattern))) << program.out();
    EXPECT_TRUE(std::regex_match(program.err(), std::regex(boxText + "rezuro platform: no message box appeared: SDL "
                                                                     "could not show it \\(.+\\); it needs zenity, "
                                                                     "or a core X font such as those of xfonts-base\\.\n")))
        << program.err();
}

#ifdef REZURO_STILL
TEST(StillRenderer, RendersWithNoDisplayAndNoDriverChosenAndPrintsNothingWhenQuiet)
{
    const std::filesystem::path picture = std::filesystem::temp_directory_path() / "e2e_still_no_display.png";
    std::filesystem::remove(picture);
    // --quiet prints errors only: where no display can be there, none is
    // probed, and no library's complaint about that reaches standard error.
    struct Case {
        const char* name;
        std::optional<std::string> waylandDisplay;
    };
    const Case cases[] = {
        {"no display named", std::nullopt},
        {"a Wayland display without XDG_RUNTIME_DIR", "wayland-0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CommandResult still = runCommand(
            {REZURO_STILL, "--size", "32x18", "--samples", "1", "--quiet", "--out", picture.string()},
            {{"DISPLAY", {}}, {"WAYLAND_DISPLAY", c.waylandDisplay}, {"XDG_RUNTIME_DIR", {}}, {"SDL_VIDEODRIVER", {}}},
            120s);
        EXPECT_EQ(still.exitCode, 0) << still.err;
        EXPECT_EQ(still.err, "");
        EXPECT_TRUE(std::filesystem::exists(picture) && std::filesystem::file_size(picture) > 0);
        std::filesystem::remove(picture);
    }
}
#endif

} // namespace
