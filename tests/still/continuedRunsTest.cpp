// Renders that go on where an earlier run of the same command stopped
// (--continue), and resumed files that run to the samples they were asked
// for; each with the rezuro-still executable on SDL's offscreen driver.
#include "programRuns.h"
#include "testFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

using stilltest::contains;
using stilltest::runStill;
using stilltest::RunningStill;
using stilltest::ScratchFolder;

// Bit for bit: every channel, the sample range and count.
void expectSameSum(const std::filesystem::path& a, const std::filesystem::path& b)
{
    const auto first = stilltest::readExrWithOpenExr(a);
    const auto second = stilltest::readExrWithOpenExr(b);
    EXPECT_EQ(first.sampleRange, second.sampleRange);
    EXPECT_EQ(first.sampleCount, second.sampleCount);
    ASSERT_EQ(first.channels, second.channels);
    ASSERT_EQ(first.rgb.size(), second.rgb.size());
    EXPECT_EQ(std::memcmp(first.rgb.data(), second.rgb.data(), first.rgb.size() * sizeof(float)), 0);
    for (const auto& [name, values] : first.layers) {
        EXPECT_EQ(std::memcmp(values.data(), second.layers.at(name).data(), values.size() * sizeof(float)), 0)
            << name;
    }
}

// The same command line, run again and again: stopped by a signal, cut by
// --seconds, then to the end. The sum equals one uninterrupted run's bit for
// bit; once it holds every sample, running it again builds nothing and
// touches nothing.
TEST(StillContinue, AStoppedRenderContinuedGivesTheUninterruptedOne)
{
    const struct {
        const char* out;
        const char* sum;      // where the sum so far is kept
        const char* finished; // what running it once more says
    } cases[] = {
        {"c.exr", "c.exr", "Nothing to render: c.exr holds samples 1-9 (9), every sample asked for; the render is "
                           "finished"},
        {"c.png", "c.partial.exr", "Nothing to render: c.png is the finished picture of samples 1-9; the render is "
                                   "finished"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        ScratchFolder folder;
        const std::string size = "--size 96x54 ";
        const std::string command = size + "--samples 9 --continue --checkpoint 0 --out " + std::string(c.out);
        {
            RunningStill run(folder, command);
            ASSERT_TRUE(run.waitForError("sample 2/9"));
            run.signal(SIGTERM);
            ASSERT_EQ(run.finish().status, 128 + SIGTERM);
        }
        const auto stoppedAt = stilltest::readExrWithOpenExr(folder / c.sum).sampleCount.value_or(0);
        ASSERT_GE(stoppedAt, 2);
        ASSERT_LT(stoppedAt, 9) << "the run was not stopped early enough to test anything";
        const auto cut = runStill(folder, command + " --seconds 0.001");
        ASSERT_EQ(cut.status, 0) << cut.err;
        EXPECT_TRUE(contains(cut.out, "Continuing " + std::string(c.sum) + ": it holds samples 1-" +
                                          std::to_string(stoppedAt)))
            << cut.out;
        EXPECT_EQ(stilltest::readExrWithOpenExr(folder / c.sum).sampleCount, stoppedAt + 1);
        const auto done = runStill(folder, command);
        ASSERT_EQ(done.status, 0) << done.err;

        if (std::string(c.out).ends_with(".exr")) {
            ASSERT_EQ(runStill(folder, size + "--samples 9 --quiet --out ref.exr").status, 0);
            expectSameSum(folder / "c.exr", folder / "ref.exr");
        } else {
            ASSERT_EQ(runStill(folder, size + "--samples 9 --quiet --out ref.png").status, 0);
            EXPECT_FALSE(std::filesystem::exists(folder / c.sum)) << "a finished render keeps no partial sum";
            EXPECT_EQ(stilltest::slurp(folder / "c.png"), stilltest::slurp(folder / "ref.png"));
        }

        const auto before = std::filesystem::last_write_time(folder / c.out);
        const auto bytes = stilltest::slurp(folder / c.out);
        const auto names = folder.names();
        const auto again = runStill(folder, command);
        EXPECT_EQ(again.status, 0) << again.err;
        EXPECT_TRUE(contains(again.out, std::string(c.finished))) << again.out;
        EXPECT_FALSE(contains(again.out, "Shader")) << again.out;
        EXPECT_EQ(std::filesystem::last_write_time(folder / c.out), before);
        EXPECT_EQ(stilltest::slurp(folder / c.out), bytes);
        EXPECT_EQ(folder.names(), names);
    }
}

// A file of another render is refused with status 2 and kept as it was;
// the refusal comes before any GL work. (Every kind of mismatch is checked on
// the plan; these are the program's side of it.)
TEST(StillContinue, AnotherRendersFileIsRefusedAndKept)
{
    ScratchFolder folder;
    ASSERT_EQ(runStill(folder, "--size 16x9 --samples 2 --quiet --out other.exr").status, 0);
    std::filesystem::copy_file(folder / "other.exr", folder / "wider.exr");
    std::ofstream(folder / "notours.exr") << "some other program's file";
    const std::pair<std::string, std::string> cases[] = {
        {"--size 32x9 --samples 2 --out wider.exr", "cannot --continue from wider.exr: it is 16x9, this render 32x9"},
        {"--size 16x9 --samples 3 --out other.exr", "asked for samples 1-2 and it holds 1-2, this render is asked "
                                                    "for 1-3"},
        {"--size 16x9 --samples 2 --out notours.exr", "notours.exr is not a sum written by rezuro-still"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(args);
        const auto names = folder.names();
        const auto file = folder / args.substr(args.rfind(' ') + 1);
        const auto bytes = stilltest::slurp(file);
        const auto run = runStill(folder, args + " --continue");
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(contains(run.err, message)) << run.err;
        EXPECT_TRUE(contains(run.err, "it is left as it is")) << run.err;
        EXPECT_FALSE(contains(run.out, "Shader")) << run.out;
        EXPECT_EQ(stilltest::slurp(file), bytes);
        EXPECT_EQ(folder.names(), names);
    }
}

// A resumed part runs to the samples its run was asked for, not to the
// default; a finished one says so without building anything.
TEST(StillContinue, AResumedPartRunsToItsAskedSamples)
{
    ScratchFolder folder;
    ASSERT_EQ(runStill(folder, "--size 16x9 --samples 5 --first-sample 3 --seconds 0.001 --quiet --out p.exr").status,
              0);
    ASSERT_EQ(stilltest::readExrWithOpenExr(folder / "p.exr").sampleCount, 1);
    const auto resumed = runStill(folder, "--resume p.exr");
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_TRUE(contains(resumed.err, "sample 5/5 (number 7)")) << resumed.err;
    EXPECT_EQ(stilltest::readExrWithOpenExr(folder / "p.exr").sampleRange, (std::pair{3, 7}));

    const auto finished = runStill(folder, "--resume p.exr");
    EXPECT_EQ(finished.status, 0) << finished.err;
    EXPECT_TRUE(contains(finished.out, "the render is finished")) << finished.out;
    EXPECT_FALSE(contains(finished.out, "Shader")) << finished.out;

    // Further only when asked, and said.
    const auto extended = runStill(folder, "--resume p.exr --samples 6");
    ASSERT_EQ(extended.status, 0) << extended.err;
    EXPECT_TRUE(contains(extended.out, "Going past the samples p.exr was asked for (3-7) to 8")) << extended.out;
    EXPECT_EQ(stilltest::readExrWithOpenExr(folder / "p.exr").sampleRange, (std::pair{3, 8}));
}

} // namespace
