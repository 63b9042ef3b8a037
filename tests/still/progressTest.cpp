/*
 * Checks the progress figures and texts the still renderer shows while it works. It covers the
 * time left and fraction done of a run limited by both a sample count and a time, the duration and
 * bar texts, and the quiet, lines and bar styles of ProgressReporter writing to a stream. It also
 * checks how many columns terminalColumns finds for a real terminal and for a plain file.
 */
#include "tools/still/progress.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <pty.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

namespace {

using still::ProgressFigures;

TEST(StillProgress, TimeLeftFollowsWhicheverLimitComesFirst)
{
    struct Case {
        const char* what;
        ProgressFigures figures;
        double left;
        double fraction;
    };
    // Worked case: 2 samples in 4 s is 2 s each, so 8 more take 16 s, under the 26 s the limit
    // leaves; the fraction is the larger of 2/10 and 4/30.
    const Case cases[] = {
        {"samples first", {2.0, 10, 4.0, 30.0}, 16.0, 0.2},
        {"time first", {2.0, 100, 4.0, 10.0}, 6.0, 0.4},
        // Past the time limit the sample in progress still finishes.
        {"finishing the last sample", {2.5, 100, 10.0, 10.0}, 2.0, 1.0},
        {"nothing done yet", {0.0, 10, 0.0, 30.0}, -1.0, 0.0},
        {"done", {10.0, 10, 5.0, 30.0}, 0.0, 1.0},
    };
    for (const auto& c : cases) {
        // Names the failing case in the output, since all cases share the two expectations below.
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(c.figures.secondsLeft(), c.left, 1e-9);
        EXPECT_NEAR(c.figures.fraction(), c.fraction, 1e-9);
    }
}

TEST(StillProgress, Texts)
{
    EXPECT_EQ(still::formatDuration(0.0), "00:00");
    // 59.2 s shows as 01:00, so a part second counts up; hours appear only from 3600 s on.
    EXPECT_EQ(still::formatDuration(59.2), "01:00");
    EXPECT_EQ(still::formatDuration(754.0), "12:34");
    EXPECT_EQ(still::formatDuration(3600.0), "1:00:00");

    // 3 samples in 6 s give 0.5 samples/s, and the 7 left at 2 s each give 00:14, inside the 24 s
    // the limit leaves.
    const ProgressFigures figures{3.0, 10, 6.0, 30.0};
    // Never the full width (a wrapped line scrolls at every redraw); the
    // narrower the terminal, the fewer figures.
    const struct {
        int columns;
        bool rate;
        bool left;
    } widths[] = {{12, false, false}, {25, false, true}, {45, true, true}, {80, true, true}, {200, true, true}};
    for (const auto& w : widths) {
        const std::string bar = still::formatBar(figures, w.columns);
        EXPECT_LT(static_cast<int>(bar.size()), w.columns) << bar;
        EXPECT_EQ(bar.find("3/10 samples") != std::string::npos, w.columns > 12) << bar;
        EXPECT_EQ(bar.find("0.5 samples/s") != std::string::npos, w.rate) << bar;
        EXPECT_EQ(bar.find("00:14 left") != std::string::npos, w.left) << bar;
    }
    // 3 of 10 samples weighs more than 6 of 30 seconds: 30% of the bar.
    const std::string bar = still::formatBar(figures, 80);
    // The bar is taken to open with '[' at index 0, so this is the count of cells between the
    // brackets.
    const auto width = static_cast<std::ptrdiff_t>(bar.find(']')) - 1;
    ASSERT_GT(width, 10);
    // The cast truncates, so the expected number of '#' is 0.3 of the inner width rounded down.
    EXPECT_EQ(std::count(bar.begin(), bar.end(), '#'), static_cast<std::ptrdiff_t>(0.3 * static_cast<double>(width)));

    // The second argument is the number of the first sample: the third sample done is number 7.
    EXPECT_EQ(still::formatSampleLine(figures, 5),
              "sample 3/10 (number 7) done after 6.00 s, 0.5 samples/s, 00:14 left");
}

TEST(StillProgress, QuietAndPlainStyles)
{
    std::FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    {
        still::ProgressReporter quiet(still::ProgressStyle::quiet, stream, 2, 30.0, 1);
        quiet.tileDone(0.5, 1.0);
        quiet.sampleDone(1, 2.0);
    }
    // The quiet style writes nothing at all.
    EXPECT_EQ(std::ftell(stream), 0);
    {
        still::ProgressReporter lines(still::ProgressStyle::lines, stream, 2, 30.0, 1);
        // In the lines style a finished tile prints nothing; only each finished sample prints a
        // line.
        lines.tileDone(0.5, 1.0);
        lines.sampleDone(1, 2.0);
        lines.sampleDone(2, 4.0);
    }
    std::rewind(stream);
    char text[512] = {};
    const std::size_t length = std::fread(text, 1, sizeof text - 1, stream);
    std::fclose(stream);
    EXPECT_EQ(std::string(text, length),
              "sample 1/2 (number 1) done after 2.00 s, 0.5 samples/s, 00:02 left\n"
              "sample 2/2 (number 2) done after 4.00 s, 0.5 samples/s, 00:00 left\n");
}

// A terminal 50 columns wide that does not export $COLUMNS (few shells do):
// every redraw fits, so the bar never wraps and scrolls.
TEST(StillProgress, TheBarFitsTheTerminalItIsDrawnOn)
{
    int master = -1;
    int slave = -1;
    winsize size{};
    size.ws_col = 50;
    size.ws_row = 20;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
    std::FILE* terminal = fdopen(slave, "w");
    ASSERT_NE(terminal, nullptr);
    // A wrong $COLUMNS is set so the check shows that the size of the terminal itself wins.
    setenv("COLUMNS", "120", 1);
    EXPECT_EQ(still::terminalColumns(terminal), 50);
    {
        // The huge time limit leaves the 64 samples as the only limit, so every redraw carries a
        // rate.
        still::ProgressReporter bar(still::ProgressStyle::bar, terminal, 64, 1e9, 1);
        bar.tileDone(0.5, 1.0);
        bar.sampleDone(1, 2.0);
        bar.sampleDone(2, 4.0);
    }
    // Closing the slave side lets the reads on the master end once the output is drained.
    std::fclose(terminal);
    std::string shown;
    char text[512];
    for (ssize_t n; (n = read(master, text, sizeof text)) > 0;) {
        shown.append(text, static_cast<std::size_t>(n));
    }
    close(master);
    std::size_t redraws = 0;
    // Each carriage return starts a redraw, whose text runs to the next carriage return or line
    // feed.
    for (std::size_t start = 0; (start = shown.find('\r', start)) != std::string::npos; ++start) {
        const std::size_t end = shown.find_first_of("\r\n", start + 1);
        const std::string line = shown.substr(start + 1, end == std::string::npos ? end : end - start - 1);
        if (line.empty()) {
            continue; // the terminal's own carriage return before a line feed
        }
        EXPECT_LT(line.size(), 50u) << line;
        EXPECT_NE(line.find("samples/s"), std::string::npos) << line;
        ++redraws;
    }
    // One redraw for the tile and one for each of the two samples.
    EXPECT_EQ(redraws, 3u);

    // Elsewhere $COLUMNS, else 80.
    std::FILE* file = std::tmpfile();
    // A stream that is not a terminal falls back to $COLUMNS.
    EXPECT_EQ(still::terminalColumns(file), 120);
    unsetenv("COLUMNS");
    EXPECT_EQ(still::terminalColumns(file), 80);
    std::fclose(file);
}

} // namespace
