// Runs stopped by real signals, resumed, and the farm recipe of the README,
// each with the rezuro-still executable on SDL's offscreen driver.
#include "programRuns.h"
#include "testFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <random>
#include <regex>
#include <thread>

namespace {

using stilltest::contains;
using stilltest::runStill;
using stilltest::RunningStill;
using stilltest::ScratchFolder;

const std::string tiny = "--size 48x27 ";

bool samePlane(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Bit for bit, the feature layers too.
bool sameSum(const stilltest::ExrContents& a, const stilltest::ExrContents& b)
{
    return a.sampleRange == b.sampleRange && a.sampleCount == b.sampleCount && samePlane(a.rgb, b.rgb) &&
           a.channels == b.channels &&
           std::all_of(a.layers.begin(), a.layers.end(),
                       [&b](const auto& layer) { return samePlane(layer.second, b.layers.at(layer.first)); });
}

void expectClosePlanes(const std::vector<float>& a, const std::vector<float>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_NEAR(a[i], b[i], 1e-5f * std::max(1.0f, std::fabs(a[i]))) << i;
    }
}

// Equal up to float rounding: the same samples added in another order.
void expectCloseSums(const stilltest::ExrContents& a, const stilltest::ExrContents& b)
{
    EXPECT_EQ(a.sampleRange, b.sampleRange);
    EXPECT_EQ(a.sampleCount, b.sampleCount);
    expectClosePlanes(a.rgb, b.rgb);
    ASSERT_EQ(a.channels, b.channels);
    for (const auto& [name, values] : a.layers) {
        SCOPED_TRACE(name);
        expectClosePlanes(values, b.layers.at(name));
    }
}

bool hiddenFileIn(const ScratchFolder& folder)
{
    for (const auto& name : folder.names()) {
        if (name.starts_with(".")) {
            return true;
        }
    }
    return false;
}

// The samples the file holds, checked to be the run's first ones without gaps.
int samplesKept(const std::filesystem::path& file)
{
    const auto sum = stilltest::readExrWithOpenExr(file);
    EXPECT_TRUE(sum.sampleRange && sum.sampleCount);
    if (!sum.sampleRange || !sum.sampleCount) {
        return 0;
    }
    EXPECT_EQ(sum.sampleRange->first, 1);
    EXPECT_EQ(sum.sampleRange->second, *sum.sampleCount);
    return *sum.sampleCount;
}

TEST(StillSignals, EachStopSignalKeepsEveryCompleteSample)
{
    const struct {
        int signal;
        const char* out;
    } cases[] = {{SIGINT, "s.exr"}, {SIGTERM, "s.exr"}, {SIGHUP, "s.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.signal));
        ScratchFolder folder;
        RunningStill run(folder, tiny + "--samples 100000 --out " + c.out);
        ASSERT_TRUE(run.waitForError("sample 3/100000"));
        run.signal(c.signal);
        const auto stopped = run.finish();
        EXPECT_EQ(stopped.status, 128 + c.signal) << stopped.err;
        EXPECT_TRUE(contains(stopped.err, "kept samples 1-")) << stopped.err;
        EXPECT_FALSE(hiddenFileIn(folder));

        const bool png = std::string(c.out).ends_with(".png");
        const auto sumFile = folder / (png ? "s.partial.exr" : "s.exr");
        const int kept = samplesKept(sumFile);
        ASSERT_GE(kept, 3);
        // What was kept is exactly a run of that many samples (a PNG run keeps
        // its sum without the feature layers).
        const std::string layers = png ? "--no-layers " : "";
        ASSERT_EQ(
            runStill(folder, tiny + layers + "--quiet --samples " + std::to_string(kept) + " --out ref.exr").status,
            0);
        EXPECT_TRUE(sameSum(stilltest::readExrWithOpenExr(sumFile), stilltest::readExrWithOpenExr(folder / "ref.exr")));
        if (png) {
            EXPECT_EQ(stilltest::readPngWithLibpng(folder / "s.png").width, 48);
            // Resuming to the end writes the picture and drops the partial sum.
            const auto resumed =
                runStill(folder, "--quiet --resume s.partial.exr --out s.png --samples " + std::to_string(kept + 2));
            EXPECT_EQ(resumed.status, 0) << resumed.err;
            EXPECT_FALSE(std::filesystem::exists(sumFile));
        }
    }
}

// A stop lands inside a sample (this size takes several tiles a sample): the
// sample is dropped from the feature layers as from the picture, and the
// resumed run equals one uninterrupted run, bit for bit. --denoise may resume
// such a file, not one without layers.
TEST(StillSignals, AStoppedRunWithLayersResumesToTheUninterruptedOne)
{
    ScratchFolder folder;
    const std::string size = "--size 192x108 ";
    RunningStill run(folder, size + "--samples 100000 --checkpoint 0 --out s.exr");
    ASSERT_TRUE(run.waitForError("sample 1/100000"));
    run.signal(SIGINT);
    ASSERT_EQ(run.finish().status, 128 + SIGINT);
    const int kept = samplesKept(folder / "s.exr");
    ASSERT_GE(kept, 1);
    const std::string total = std::to_string(kept + 1);
    ASSERT_EQ(runStill(folder, "--quiet --resume s.exr --samples " + total).status, 0);
    ASSERT_EQ(runStill(folder, size + "--quiet --samples " + total + " --out ref.exr").status, 0);
    const auto resumed = stilltest::readExrWithOpenExr(folder / "s.exr");
    EXPECT_TRUE(resumed.layers.contains("albedo.R"));
    EXPECT_TRUE(sameSum(resumed, stilltest::readExrWithOpenExr(folder / "ref.exr")));

    const auto denoised = runStill(folder, "--quiet --resume s.exr --samples " + std::to_string(kept + 2) +
                                               " --denoise --out d.png");
    EXPECT_EQ(denoised.status, 0) << denoised.err;
    EXPECT_EQ(stilltest::readPngWithLibpng(folder / "d.png").width, 192);

    ASSERT_EQ(runStill(folder, "--size 8x8 --quiet --samples 1 --no-layers --out plain.exr").status, 0);
    const auto refused = runStill(folder, "--quiet --resume plain.exr --samples 2 --denoise --out p.png");
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(contains(refused.err, "cannot --denoise when resuming plain.exr: it has no feature layers"))
        << refused.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "p.png"));
}

// A stopped --denoise run writes the denoised picture of the samples it kept,
// the same one merge --denoise makes of its FILE.partial.exr.
TEST(StillSignals, AStoppedRunDenoisesItsPicture)
{
    ScratchFolder folder;
    RunningStill run(folder, tiny + "--samples 100000 --checkpoint 0 --denoise --out d.png");
    ASSERT_TRUE(run.waitForError("sample 2/100000"));
    run.signal(SIGINT);
    ASSERT_EQ(run.finish().status, 128 + SIGINT);
    ASSERT_GE(samplesKept(folder / "d.partial.exr"), 2);
    ASSERT_EQ(runStill(folder, "merge d.partial.exr --denoise --quiet --out m.png").status, 0);
    ASSERT_EQ(runStill(folder, "merge d.partial.exr --quiet --out raw.png").status, 0);
    const auto stopped = stilltest::readPngWithLibpng(folder / "d.png");
    ASSERT_FALSE(stopped.rgb.empty());
    EXPECT_EQ(stopped.rgb, stilltest::readPngWithLibpng(folder / "m.png").rgb);
    EXPECT_NE(stopped.rgb, stilltest::readPngWithLibpng(folder / "raw.png").rgb);
}

TEST(StillSignals, ASecondSignalEndsAtOnceLeavingNoTemporaryFile)
{
    ScratchFolder folder;
    RunningStill run(folder, tiny + "--samples 100000 --checkpoint 0 --out s.exr");
    ASSERT_TRUE(run.waitForError("sample 2/100000"));
    run.signal(SIGINT);
    run.signal(SIGINT);
    const auto stopped = run.finish();
    EXPECT_EQ(stopped.status, 130);
    EXPECT_FALSE(hiddenFileIn(folder)) << stopped.err;
}

// SIGKILL cannot be caught: what survives is the last checkpoint, and it
// resumes like any other sum.
TEST(StillSignals, ACheckpointSurvivesAKill)
{
    ScratchFolder folder;
    RunningStill run(folder, tiny + "--samples 100000 --checkpoint 0.0001 --out c.png");
    ASSERT_TRUE(run.waitForError("sample 4/100000"));
    run.signal(SIGKILL);
    EXPECT_EQ(run.finish().status, 128 + SIGKILL);
    EXPECT_FALSE(std::filesystem::exists(folder / "c.png"));
    const int kept = samplesKept(folder / "c.partial.exr");
    EXPECT_GE(kept, 1);
    const auto resumed = runStill(folder, "--resume c.partial.exr --samples 12 --out c.png");
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    const std::string rendered = "samples 1-12 (12), " + std::to_string(12 - kept) + " of them now";
    EXPECT_TRUE(contains(resumed.out, rendered)) << resumed.out;
    // A kill during a checkpoint's write may leave its hidden temporary file:
    // nothing can remove it. The visible files are the finished ones.
    auto names = folder.names();
    std::erase_if(names, [](const std::string& name) { return name.starts_with(".c.partial.exr.tmp"); });
    EXPECT_EQ(names, std::vector<std::string>{"c.png"});
}

// A merge is stopped while it writes: the target stays as it was.
TEST(StillSignals, AStoppedMergeKeepsTheOldTarget)
{
    ScratchFolder folder;
    // Pixels that compress slowly, so that the writing can be caught.
    const int side = 2048;
    std::vector<float> noise(static_cast<std::size_t>(side) * side * 3);
    std::mt19937 random(1);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    for (float& v : noise) {
        v = value(random);
    }
    stilltest::ExrWriteSettings a;
    a.sampleRange = {1, 1};
    stilltest::ExrWriteSettings b;
    b.sampleRange = {2, 2};
    stilltest::writeExrWithOpenExr(folder / "a.exr", side, side, noise, a);
    stilltest::writeExrWithOpenExr(folder / "b.exr", side, side, noise, b);
    std::ofstream(folder / "merged.exr") << "old";

    RunningStill run(folder, "merge a.exr b.exr --out merged.exr");
    const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    bool writing = false;
    while (!writing && std::chrono::steady_clock::now() < end) {
        writing = hiddenFileIn(folder);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(writing) << "never saw the merge write";
    run.signal(SIGTERM);
    const auto stopped = run.finish();
    EXPECT_EQ(stopped.status, 128 + SIGTERM);
    EXPECT_TRUE(contains(stopped.err, "merged.exr is as it was")) << stopped.err;
    EXPECT_EQ(stilltest::slurp(folder / "merged.exr"), "old");
    EXPECT_FALSE(hiddenFileIn(folder));
}

// The README's GNU parallel recipe as written, scaled down: 16 samples in four
// parts on two jobs, merged, equal one run of those samples.
TEST(StillFarm, TheReadmeParallelRecipeGivesTheSingleRun)
{
    if (std::system("parallel --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "GNU parallel is not installed (scripts/install-deps.sh installs it)";
    }
    const std::string readme = stilltest::slurp(REZURO_README);
    std::smatch found;
    ASSERT_TRUE(std::regex_search(readme, found, std::regex("\n    (seq [^\n]*parallel[^\n]*(\\\\\n[^\n]*)*)\n    "
                                                               "(rezuro-still merge[^\n]*)\n")));
    std::string recipe = found[1].str() + "\n" + found[3].str() + "\n";
    const std::pair<std::string, std::string> scaled[] = {
        {"seq 1 32 512", "seq 1 4 16"}, {"-j4", "-j2"},  {"--samples 32", "--samples 4"},
        {"1920x1080", "48x27"},         {"final.png", "final.exr"},
    };
    for (const auto& [from, to] : scaled) {
        const auto at = recipe.find(from);
        ASSERT_NE(at, std::string::npos) << from << " is no longer in the README's recipe:\n" << recipe;
        recipe.replace(at, from.size(), to);
    }
    recipe = std::regex_replace(recipe, std::regex("rezuro-still"), REZURO_STILL_PROGRAM);

    ScratchFolder folder;
    std::ofstream(folder / "recipe.sh") << "set -e\n" << recipe;
    const std::string command = "cd '" + folder.path().string() + "' && sh recipe.sh >recipe.log 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << stilltest::slurp(folder / "recipe.log") << recipe;
    for (const char* part : {"part-1.exr", "part-5.exr", "part-9.exr", "part-13.exr"}) {
        EXPECT_TRUE(std::filesystem::exists(folder / part)) << part;
    }
    ASSERT_EQ(runStill(folder, tiny + "--quiet --samples 16 --out whole.exr").status, 0);
    expectCloseSums(stilltest::readExrWithOpenExr(folder / "final.exr"),
                    stilltest::readExrWithOpenExr(folder / "whole.exr"));
}

// A part pre-empted mid-render is resumed and merged with the others.
TEST(StillFarm, APartKilledMidRenderIsResumedAndMerged)
{
    ScratchFolder folder;
    ASSERT_EQ(runStill(folder, tiny + "--quiet --samples 4 --out part-1.exr").status, 0);
    {
        RunningStill part(folder, tiny + "--samples 40 --first-sample 5 --out part-5.exr");
        ASSERT_TRUE(part.waitForError("sample 2/40"));
        part.signal(SIGTERM);
        const auto stopped = part.finish();
        ASSERT_EQ(stopped.status, 128 + SIGTERM) << stopped.err;
    }
    const auto held = stilltest::readExrWithOpenExr(folder / "part-5.exr");
    ASSERT_TRUE(held.sampleCount);
    EXPECT_LT(*held.sampleCount, 40);
    // Without the part, a merge names the samples missing.
    ASSERT_EQ(runStill(folder, tiny + "--quiet --samples 4 --first-sample 45 --out part-45.exr").status, 0);
    const auto early = runStill(folder, "merge part-1.exr part-45.exr --out early.exr");
    EXPECT_EQ(early.status, 1);
    EXPECT_TRUE(contains(early.err, "samples 5-44 are in none of the files")) << early.err;
    const auto resumed = runStill(folder, "--quiet --resume part-5.exr --samples 40");
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    const auto merged = runStill(folder, "merge part-*.exr --out final.exr");
    ASSERT_EQ(merged.status, 0) << merged.err;
    EXPECT_TRUE(contains(merged.out, "samples 1-48 (48)")) << merged.out;

    ASSERT_EQ(runStill(folder, tiny + "--quiet --samples 48 --out whole.exr").status, 0);
    expectCloseSums(stilltest::readExrWithOpenExr(folder / "final.exr"),
                    stilltest::readExrWithOpenExr(folder / "whole.exr"));
}

} // namespace
