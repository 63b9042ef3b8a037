// The programs' command lines: rezuro answers --help and --version without
// opening anything and refuses every other argument; both programs print the
// same version line.
#include <gtest/gtest.h>

#include <regex>

#include "process.h"
#include "xserver.h"

namespace {

// Literal text for a regular expression.
std::string literal(const std::string& text)
{
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

// What follows the program's name in a version line.
const std::string versionPattern = " " + literal(REZURO_VERSION) + R"( \(commit ([0-9a-f]{7,40}|unknown)\)\n)";

TEST(CommandLine, TheLiveProgramAnswersHelpAndVersionAndRefusesAnythingElse)
{
    if (!onPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    // A screen the program could open, so that a run started by mistake
    // would show: its report on standard output and no end within seconds.
    XServer x("1920x1080x24");
    const std::string refused = "Try 'rezuro --help'.\n";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out; // a regular expression for the whole of standard output
        std::string err; // the whole of standard error
    };
    const Case cases[] = {
        {{"--help"}, 0, R"(Usage: rezuro \[--help \| --version\]\n\n[^]*Exit status:\n[^]*)", ""},
        {{"--version"}, 0, "rezuro" + versionPattern, ""},
        {{"-h"}, 2, "", "rezuro: unknown argument \"-h\"\n" + refused},
        {{"--fullscreen"}, 2, "", "rezuro: unknown argument \"--fullscreen\"\n" + refused},
        {{""}, 2, "", "rezuro: unknown argument \"\"\n" + refused},
        {{"--help", "--version"}, 2, "", "rezuro: takes one argument at most\n" + refused},
        {{"--version", "extra"}, 2, "", "rezuro: takes one argument at most\n" + refused},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args)
            shown += " '" + a + "'";
        SCOPED_TRACE("rezuro" + shown);
        std::vector<std::string> argv{REZURO_PROGRAM};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const CommandResult run =
            runCommand(argv, {{"DISPLAY", x.display()}, {"WAYLAND_DISPLAY", {}}, {"SDL_VIDEODRIVER", {}}}, 20s);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(std::regex_match(run.out, std::regex(c.out))) << run.out;
        EXPECT_EQ(run.err, c.err);
    }
}

#ifdef REZURO_STILL
TEST(CommandLine, TheStillRendererPrintsTheSameVersionWhereverTheOptionStands)
{
    const CommandResult live = runCommand({REZURO_PROGRAM, "--version"}, {}, 20s);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--version"}, {"--size", "32x18", "--version"}, {"merge", "--version"}}) {
        std::vector<std::string> argv{REZURO_STILL};
        argv.insert(argv.end(), args.begin(), args.end());
        SCOPED_TRACE(args.back());
        const CommandResult run = runCommand(argv, {{"DISPLAY", {}}, {"WAYLAND_DISPLAY", {}}}, 20s);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(std::regex_match(run.out, std::regex("rezuro-still" + versionPattern))) << run.out;
        EXPECT_EQ(run.err, "");
        // One build, one commit: the live program names the same one.
        EXPECT_EQ(run.out, "rezuro-still" + live.out.substr(std::string("rezuro").size()));
    }
}
#endif

#ifdef REZURO_DENOISE_BENCHMARK
// The benchmarks answer --help on standard output and refuse what they do not
// know with their usage on standard error, exit status 2.
TEST(CommandLine, TheBenchmarksAnswerHelpAndRefuseWhatTheyDoNotKnow)
{
    struct Case {
        const char* program;
        std::vector<std::string> args;
        int exitCode;
        std::string out; // a regular expression for the whole of standard output
        std::string err; // likewise for standard error
    };
    const Case cases[] = {
        {REZURO_DENOISE_BENCHMARK, {"--help"}, 0, "Usage: rezuro-denoise-benchmark [^]*", ""},
        {REZURO_DENOISE_BENCHMARK, {"--cost-only", "-h"}, 0, "Usage: rezuro-denoise-benchmark [^]*", ""},
        {REZURO_DENOISE_BENCHMARK, {"--fast"}, 2, "", "rezuro-denoise-benchmark: unknown option --fast\nUsage: [^]*"},
        {REZURO_DENOISE_BENCHMARK, {"--cost-only", "--first-sample", "x"}, 2, "",
         "rezuro-denoise-benchmark: --first-sample takes whole numbers, not \"x\"\nUsage: [^]*"},
        {REZURO_SAMPLE_BENCHMARK, {"--help"}, 0, "usage: rezuro-sample-benchmark [^]*", ""},
        {REZURO_SAMPLE_BENCHMARK, {"--fast"}, 2, "", "usage: rezuro-sample-benchmark [^]*"},
    };
    for (const Case& c : cases) {
        std::string shown = c.program;
        for (const std::string& a : c.args)
            shown += " '" + a + "'";
        SCOPED_TRACE(shown);
        std::vector<std::string> argv{c.program};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const CommandResult run = runCommand(argv, {{"DISPLAY", {}}, {"WAYLAND_DISPLAY", {}}}, 20s);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(std::regex_match(run.out, std::regex(c.out))) << run.out;
        EXPECT_TRUE(std::regex_match(run.err, std::regex(c.err))) << run.err;
    }
}
#endif

} // namespace
