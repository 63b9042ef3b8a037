/*
 * Tests the still renderer's command-line parser and usage text. Good lines must map to the
 * expected render or merge settings, bad ones must throw a UsageError whose message says what is
 * wrong, and unknown options must suggest the nearest known one. Each test line is split on
 * whitespace into views over a local string vector and handed to parseCommandLine, so no argument
 * ever contains a space. The usage tests read the option list from usageText() itself, so an
 * option added there is covered without editing them.
 */
#include "host/config.h"
#include "tools/still/errors.h"
#include "tools/still/commandLine.h"
#include "testFiles.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

namespace {

using still::Command;
using still::CommandLine;

// The views point into storage, which must stay alive while they are used; parse() holds it until
// parseCommandLine returns. An empty or all-blank line gives no arguments.
std::vector<std::string_view> split(const std::string& line, std::vector<std::string>& storage)
{
    std::istringstream in(line);
    storage.clear();
    for (std::string word; in >> word;) {
        storage.push_back(word);
    }
    return {storage.begin(), storage.end()};
}

CommandLine parse(const std::string& line)
{
    std::vector<std::string> storage;
    const auto args = split(line, storage);
    return still::parseCommandLine(args);
}

// One accepted line and the settings it must produce; seconds of infinity means no time limit.
struct GoodRender {
    std::string line;
    int width, height;
    std::int64_t samples;
    double seconds;
    std::int64_t firstSample;
    std::string out;   // "" for none
    std::string dump;  // "" for none
    bool quiet;
};

TEST(StillOptions, GoodRenderCommandLines)
{
    const double unlimited = std::numeric_limits<double>::infinity();
    // The empty line gives every default: 1920x1080, maxFrames samples and maxPrecalcSeconds.
    // 16777215 is 2^24 - 1, so with 2 samples the last sample is 2^24, and every whole number up
    // to that is exact in a float. That is why --samples 16777217 is refused among the bad cases.
    const GoodRender cases[] = {
        {"", 1920, 1080, maxFrames, maxPrecalcSeconds, 1, "", "", false},
        {"--size 64x36 --samples 4 --seconds 2.5 --first-sample 3 --out a.exr --quiet", 64, 36, 4, 2.5, 3, "a.exr",
         "", true},
        // A sample count alone takes the time it needs.
        {"--size=640X360 --out=dir/x.PNG --samples=7", 640, 360, 7, unlimited, 1, "dir/x.PNG", "", false},
        {"--dump-textures tex", 1920, 1080, maxFrames, maxPrecalcSeconds, 1, "", "tex", false},
        {"--size 1x16384 --seconds 1e-3", 1, 16384, maxFrames, 0.001, 1, "", "", false},
        // The last sample may be the last whose count a float tells apart.
        {"--first-sample 16777215 --samples 2", 1920, 1080, 2, unlimited, 16777215, "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const CommandLine line = parse(c.line);
        ASSERT_EQ(line.command, Command::render);
        const auto& r = line.render;
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
        EXPECT_EQ(r.samples, c.samples);
        EXPECT_EQ(r.seconds, c.seconds);
        EXPECT_EQ(r.firstSample, c.firstSample);
        // Absent optional paths compare as "", matching the table's empty strings.
        EXPECT_EQ(r.out ? r.out->string() : "", c.out);
        EXPECT_EQ(r.dumpTextures ? r.dumpTextures->string() : "", c.dump);
        EXPECT_EQ(r.quiet, c.quiet);
    }
}

TEST(StillOptions, ResumeCheckpointAndDepth)
{
    // A plain render line shows the defaults: 10-minute checkpoints, 8-bit PNG, no resume and
    // feature layers on, with neither size nor first sample marked as given.
    const auto plain = parse("--out a.png").render;
    EXPECT_EQ(plain.checkpointMinutes, 10.0);
    EXPECT_EQ(plain.pngBits, 8);
    EXPECT_FALSE(plain.resume);
    EXPECT_TRUE(plain.layers);
    EXPECT_FALSE(parse("--out a.exr --no-layers").render.layers);
    EXPECT_FALSE(plain.sizeGiven);
    EXPECT_FALSE(plain.firstSampleGiven);

    const auto resumed = parse("--resume part.EXR --samples 64 --checkpoint 0.5 --png-depth 16 --out a.png").render;
    EXPECT_EQ(resumed.resume, std::filesystem::path("part.EXR"));
    EXPECT_EQ(resumed.checkpointMinutes, 0.5);
    EXPECT_EQ(resumed.pngBits, 16);
    // --resume alone lifts the time limit, as --samples does.
    EXPECT_EQ(parse("--resume part.exr").render.seconds, std::numeric_limits<double>::infinity());
    // Zero minutes is accepted, while -1 is refused among the bad cases.
    EXPECT_EQ(parse("--checkpoint 0").render.checkpointMinutes, 0.0);
    const auto given = parse("--size 8x8 --first-sample 3").render;
    EXPECT_TRUE(given.sizeGiven);
    EXPECT_TRUE(given.firstSampleGiven);

    const auto merge = parse("merge a.exr --allow-gaps --png-depth 16 --out m.png").merge;
    EXPECT_TRUE(merge.allowGaps);
    EXPECT_EQ(merge.pngBits, 16);
    EXPECT_FALSE(parse("merge a.exr --out m.png").merge.allowGaps);
}

TEST(StillOptions, MergeAndHelp)
{
    // Inputs keep command-line order, b.exr before a.exr, and --out and --quiet may follow them.
    const CommandLine merge = parse("merge b.exr a.exr --out m.png --quiet");
    ASSERT_EQ(merge.command, Command::merge);
    ASSERT_EQ(merge.merge.inputs.size(), 2u);
    EXPECT_EQ(merge.merge.inputs[0], "b.exr");
    EXPECT_EQ(merge.merge.inputs[1], "a.exr");
    EXPECT_EQ(merge.merge.out, "m.png");
    EXPECT_TRUE(merge.merge.quiet);

    // Help wins wherever it appears, after other options and after the merge command too.
    for (const char* line : {"--help", "-h", "--size 2x2 --help", "merge --help"}) {
        EXPECT_EQ(parse(line).command, Command::help) << line;
    }
}

TEST(StillOptions, BadCommandLinesSayWhatIsWrong)
{
    // Each message is matched as a substring, so a case may give only its start. The size limits
    // show that 16385 is one past the largest accepted side, since 1x16384 passes among the good
    // cases.
    const std::pair<std::string, std::string> cases[] = {
        {"--size 64", "--size wants WIDTHxHEIGHT"},
        {"--size 0x10", "--size wants"},
        {"--size 64x", "--size wants"},
        {"--size x36", "--size wants"},
        {"--size -1x5", "--size wants"},
        {"--size 16385x10", "--size wants"},
        {"--size 64x36x2", "--size wants"},
        {"--samples 0", "--samples wants a whole number"},
        {"--samples 1.5", "--samples wants"},
        {"--samples abc", "--samples wants"},
        {"--samples 16777217", "--samples wants"},
        {"--samples", "--samples needs a value"},
        {"--seconds 0", "--seconds wants"},
        {"--seconds -1", "--seconds wants"},
        {"--seconds nan", "--seconds wants"},
        {"--seconds inf", "--seconds wants"},
        {"--seconds 3s", "--seconds wants"},
        {"--first-sample 0", "--first-sample wants"},
        {"--out a.jpg", "--out wants a file name ending in .png or .exr"},
        {"--out .png", "--out wants"},
        {"--out dir/", "--out wants"},
        {"--quiet=1", "--quiet takes no value"},
        {"--bogus", "unknown option \"--bogus\""},
        {"stray", "unexpected argument \"stray\""},
        {"--samples 2 --samples 3", "--samples is given twice"},
        {"merge --out c.png", "merge needs at least one .exr file"},
        {"merge a.exr", "merge needs --out"},
        {"merge a.exr --out c.tif", "--out wants"},
        {"merge a.exr --size 2x2 --out c.png", "merge does not know the option \"--size\""},
        {"--resume part.png", "--resume wants the sum, an .exr file, not the picture \"part.png\" (its sum, when "
                              "kept, is part.partial.exr)"},
        {"--resume part.tif", "--resume wants an .exr file"},
        {"--checkpoint -1", "--checkpoint wants a number of minutes"},
        {"--checkpoint soon", "--checkpoint wants"},
        {"--png-depth 12", "--png-depth wants 8 or 16"},
        {"merge a.exr --allow-gaps=yes --out c.png", "--allow-gaps takes no value"},
        {"--no-layers --denoise --out a.png", "--denoise needs the feature layers"},
        {"--denoise --raw-out r.exr --out a.png", "--raw-out wants a file name ending in .png"},
        {"--raw-out r.png --out a.png", "--raw-out needs --denoise"},
        {"--denoise --raw-out a.png --out ./a.png", "--raw-out and --out name the same file"},
        {"merge a.exr --raw-out r.png --out c.exr", "--raw-out needs --denoise"},
        {"--progress xml", "--progress wants json, bar or lines"},
        {"--progress", "--progress needs a value"},
        {"merge a.exr --out c.exr --progress=JSON", "--progress wants"},
        {"--preview 0 --out a.png", "--preview wants a number of seconds above 0"},
        {"--preview soon --out a.png", "--preview wants"},
        {"--stats=", "--stats needs a file name"},
        {"--no-out --out a.png", "--no-out and --out do not go together"},
        {"--continue --samples 3", "--continue needs --out"},
        {"--continue --resume a.exr --out a.exr", "--continue and --resume do not go together"},
    };
    for (const auto& [line, message] : cases) {
        SCOPED_TRACE(line);
        // Only UsageError is caught; any other exception escapes and fails the test, and a line
        // that parses adds a failure.
        try {
            parse(line);
            ADD_FAILURE() << "accepted";
        } catch (const still::UsageError& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
}

TEST(StillOptions, UsageNamesEveryOptionWithItsDefault)
{
    const std::string usage = still::usageText();
    // Each option is paired with text that its default must show.
    const std::pair<const char*, std::string> options[] = {
        {"--size WxH", "default 1920x1080"},
        {"--samples N", "default " + std::to_string(maxFrames)},
        {"--seconds S",
         "default: no limit with --samples or --resume, else " + std::to_string(static_cast<int>(maxPrecalcSeconds))},
        {"--checkpoint MINUTES", "default 10"},
        {"--resume FILE.exr", "default: none"},
        {"--png-depth BITS", "default 8"},
        {"--first-sample K", "default 1"},
        {"--out FILE.png", "default: rezuro.png"},
        {"--no-out", "default: write --out"},
        {"--dump-textures DIR", "default: none"},
        {"--quiet", "default: progress"},
        {"--progress FORM", "default: bar on a terminal, else lines"},
        {"--preview SECONDS", "default: none"},
        {"--stats FILE.json", "default: none"},
    };
    for (const auto& [option, fallback] : options) {
        // Options start lines indented by two spaces, so anchoring on a newline and the indent
        // finds the option's own entry, not a mention inside another option's text.
        const auto at = usage.find(std::string("\n  ") + option);
        ASSERT_NE(at, std::string::npos) << option;
        // The default follows within the option's own lines.
        EXPECT_NE(usage.substr(at, 200).find(fallback), std::string::npos) << option;
    }
}

// A slip of the keyboard gets the option meant, when one is near enough;
// every option in the usage (each command's own) is found again from its
// name with two letters swapped.
TEST(StillOptions, UnknownOptionsSuggestTheNearestOne)
{
    // A case without "did you mean" also checks that no suggestion is made, as for --bogus and
    // --s.
    const std::pair<std::string, std::string> cases[] = {
        {"--sampels 16", "unknown option \"--sampels\"; did you mean --samples?"},
        {"-samples 16", "did you mean --samples?"},
        {"--sise 8x8", "did you mean --size?"},
        {"--first 3", "did you mean --first-sample?"},
        {"--contineu", "did you mean --continue?"},
        {"merge a.exr --alow-gaps --out m.png", "merge does not know the option \"--alow-gaps\"; did you mean "
                                                "--allow-gaps?"},
        {"--bogus", "unknown option \"--bogus\""},
        {"merge a.exr --size 2x2 --out m.png", "merge does not know the option \"--size\""},
        {"--s", "unknown option \"--s\""},
    };
    for (const auto& [line, message] : cases) {
        SCOPED_TRACE(line);
        const std::string failure = stilltest::failureOf([&] { parse(line); });
        EXPECT_NE(failure.find(message), std::string::npos) << failure;
        if (message.find("did you mean") == std::string::npos) {
            EXPECT_EQ(failure.find("did you mean"), std::string::npos) << failure;
        }
    }

    const std::string usage = still::usageText();
    int checked = 0;
    // Walks every usage line that starts with two spaces and --; begin = at + 3 skips the newline
    // and the indent, and the name ends at the first space or newline.
    for (std::size_t at = usage.find("\n  --"); at != std::string::npos; at = usage.find("\n  --", at + 1)) {
        const std::size_t begin = at + 3;
        const std::string name = usage.substr(begin, usage.find_first_of(" \n", begin) - begin);
        std::string typo = name;
        // Swaps the first two letters after the dashes, so --size becomes --isze.
        std::swap(typo[2], typo[3]);
        SCOPED_TRACE(typo);
        // Options listed after the Merge options heading are tried under merge, with an input and
        // --out, because merge rejects render options. Without that heading, find returns npos,
        // and every option counts as a render one.
        const bool merge = at > usage.find("Merge options:");
        const std::string failure =
            stilltest::failureOf([&] { parse(merge ? "merge a.exr " + typo + " --out m.png" : typo); });
        EXPECT_NE(failure.find("did you mean " + name + "?"), std::string::npos) << failure;
        ++checked;
    }
    // Requiring more than 10 checked names keeps the loop from passing on a usage text where the
    // search finds little or nothing.
    EXPECT_GT(checked, 10);
}

} // namespace
