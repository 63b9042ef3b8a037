// The render plan: what the command line and a resumed file decide together,
// checked once before any GL work.
#include "tools/still/commandLine.h"
#include "tools/still/errors.h"
#include "tools/still/featureChannels.h"
#include "tools/still/imageFiles/exrFile.h"
#include "tools/still/imageFiles/pngFile.h"
#include "tools/still/renderPlan.h"
#include "testFiles.h"
#include "host/config.h"
#include "tools/still/featureChannels.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

still::RenderPlan planFor(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    const std::vector<std::string_view> args(words.begin(), words.end());
    return still::planRender(still::parseCommandLine(args).render);
}

TEST(RenderPlan, DecidesLayersAndWhereTheSumIsKept)
{
    struct Case {
        std::string line;
        bool features;
        std::string checkpointFile; // "" for none
        double checkpointSeconds;
    };
    const Case cases[] = {
        {"--out a.exr", true, "a.exr", 600.0},
        {"--out a.exr --no-layers --checkpoint 0.5", false, "a.exr", 30.0},
        {"--out a.png", false, "a.partial.exr", 600.0},
        {"--out a.png --denoise", true, "a.partial.exr", 600.0},
        {"--size 8x8 --no-out", false, "", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const still::RenderPlan plan = planFor(c.line);
        EXPECT_EQ(plan.features, c.features);
        EXPECT_EQ(plan.checkpointFile ? plan.checkpointFile->string() : "", c.checkpointFile);
        EXPECT_EQ(plan.checkpointSeconds, c.checkpointSeconds);
    }
}

// The preview is the picture written: the PNG itself, or a PNG beside the sum.
TEST(RenderPlan, ThePreviewGoesIntoThePngOrBesideTheExr)
{
    const std::pair<const char*, const char*> cases[] = {
        {"--out dir/a.png --preview 5", "dir/a.png"},
        {"--out dir/part-3.exr --preview 5", "dir/part-3.preview.png"},
        {"--out a.png", ""},
    };
    for (const auto& [line, preview] : cases) {
        SCOPED_TRACE(line);
        const still::RenderPlan plan = planFor(line);
        EXPECT_EQ(plan.previewFile ? plan.previewFile->string() : "", preview);
    }
    EXPECT_THROW(planFor("--size 8x8 --no-out --preview 5"), still::UsageError);
}

TEST(RenderPlan, TheLastSampleMustHaveASeedOfItsOwn)
{
    EXPECT_EQ(planFor("--first-sample 16777215 --samples 2").lastSample(), still::lastDistinctSample);
    try {
        planFor("--first-sample 16777216 --samples 2");
        ADD_FAILURE() << "accepted";
    } catch (const still::UsageError& error) {
        EXPECT_NE(std::string(error.what()).find("goes past sample 16777216"), std::string::npos) << error.what();
    }
}

// A resumed file gives the size, the first sample and the output; a command
// line that says otherwise, or a range that the file's first sample pushes
// past the last seed, is refused before anything is drawn.
TEST(RenderPlan, AResumedFileDecidesWhatTheCommandLineLeftOpen)
{
    stilltest::ScratchFolder folder;
    still::SumImage sum;
    sum.width = 4;
    sum.height = 2;
    sum.firstSample = 16777200;
    sum.lastSample = 16777209;
    sum.sampleCount = 10;
    sum.rgb.assign(sum.pixelCount() * 3, 1.0f);
    const auto file = folder / "part.exr";
    still::writeSumExr(file, sum);

    const still::RenderPlan plan = planFor("--resume " + file.string() + " --samples 12");
    EXPECT_EQ(plan.width, 4);
    EXPECT_EQ(plan.height, 2);
    EXPECT_EQ(plan.firstSample, 16777200);
    EXPECT_EQ(plan.samplesAtStart(), 10);
    EXPECT_EQ(plan.out, file);
    EXPECT_FALSE(plan.features) << "the file has no layers to continue";

    const std::pair<std::string, std::string> refused[] = {
        {" --samples 12 --size 8x2", "not the --size asked for"},
        {" --samples 12 --first-sample 3", "not at --first-sample 3"},
        {" --samples 20", "samples 16777200 to 16777219 go past sample 16777216"},
    };
    for (const auto& [rest, message] : refused) {
        SCOPED_TRACE(rest);
        const std::string failure = stilltest::failureOf([&] { planFor("--resume " + file.string() + rest); });
        EXPECT_NE(failure.find(message), std::string::npos) << failure;
    }
}

std::string bytesOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A sum of width x height holding samples first..last of a run asked for
// samples askedFirst..askedLast (0, 0: not recorded), with the feature layers
// or without.
still::SumImage sumOf(int width, int height, std::int64_t first, std::int64_t last, std::int64_t askedFirst,
                      std::int64_t askedLast, bool layers = false)
{
    still::SumImage sum;
    sum.width = width;
    sum.height = height;
    sum.firstSample = first;
    sum.lastSample = last;
    sum.sampleCount = last - first + 1;
    sum.askedFirstSample = askedFirst;
    sum.askedLastSample = askedLast;
    sum.rgb.assign(sum.pixelCount() * 3, 0.5f);
    if (layers) {
        for (const std::string& name : still::featureChannelNames()) {
            sum.layers.push_back({name, std::vector<float>(sum.pixelCount(), 0.25f)});
        }
    }
    return sum;
}

// A resumed file runs to the samples its own run was asked for; going past
// them takes --samples and is marked; a file from before the range was
// recorded runs to the default as it always did.
TEST(RenderPlan, AResumedFileRunsToItsAskedSamples)
{
    stilltest::ScratchFolder folder;
    const auto part = folder / "part.exr";
    still::writeSumExr(part, sumOf(4, 2, 13, 17, 13, 24));
    const auto old = folder / "old.exr";
    still::writeSumExr(old, sumOf(4, 2, 13, 17, 0, 0));
    struct Case {
        std::string line;
        std::int64_t samples;
        std::int64_t extendsAskedLast;
    };
    const Case cases[] = {
        {"--resume " + part.string(), 12, 0},
        {"--resume " + part.string() + " --samples 20", 20, 24},
        {"--resume " + part.string() + " --samples 8", 8, 0},
        {"--resume " + old.string(), maxFrames, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const still::RenderPlan plan = planFor(c.line);
        EXPECT_EQ(plan.firstSample, 13);
        EXPECT_EQ(plan.samples, c.samples);
        EXPECT_EQ(plan.extendsAskedLast, c.extendsAskedLast);
        EXPECT_EQ(plan.samplesAtStart(), 5);
        EXPECT_FALSE(plan.finishedAtStart());
        // Every sum written says what was asked for.
        const still::SumImage written = still::withAskedRange(*plan.resumed, plan);
        EXPECT_EQ(written.askedFirstSample, 13);
        EXPECT_EQ(written.askedLastSample, 12 + c.samples);
    }
    EXPECT_TRUE(planFor("--resume " + part.string() + " --samples 5").finishedAtStart());
}

// A PNG render removes its partial sum when it finishes: resuming one that is
// not there says so, whether or not the picture is there.
TEST(RenderPlan, AMissingPartialSumSaysTheRenderFinishedOrNeverStarted)
{
    stilltest::ScratchFolder folder;
    std::ofstream(folder / "done.png") << "a picture";
    const std::pair<std::string, std::string> cases[] = {
        {"done.partial.exr", "done.png is there: its render finished"},
        {"never.partial.exr", "the render of " + (folder / "never.png").string() + " finished (which removes "
                                                                                   "its partial sum) or never started"},
        {"other.exr", "other.exr: there is no such file"},
    };
    for (const auto& [name, message] : cases) {
        SCOPED_TRACE(name);
        try {
            planFor("--resume " + (folder / name).string());
            ADD_FAILURE() << "accepted";
        } catch (const still::StillError& error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
}

// --continue goes on from the --out file (or the partial sum beside a PNG)
// only when it holds this same render: anything else is refused as a
// mismatch, and the file is left as it is. No file there starts afresh.
TEST(RenderPlan, ContinueTakesOnlyTheSameRender)
{
    stilltest::ScratchFolder folder;
    const std::string line = " --size 4x2 --samples 12 --first-sample 13 --continue --no-layers --out ";
    const auto out = folder / "c.exr";

    const still::RenderPlan fresh = planFor(line + out.string());
    EXPECT_FALSE(fresh.resumed);
    EXPECT_FALSE(fresh.continued);

    still::writeSumExr(out, sumOf(4, 2, 13, 17, 13, 24));
    const still::RenderPlan continued = planFor(line + out.string());
    EXPECT_TRUE(continued.continued);
    EXPECT_EQ(continued.samplesAtStart(), 5);
    EXPECT_EQ(continued.samples, 12);
    EXPECT_EQ(continued.checkpointFile, out);
    EXPECT_FALSE(continued.finishedAtStart());
    still::writeSumExr(out, sumOf(4, 2, 13, 24, 13, 24));
    EXPECT_TRUE(planFor(line + out.string()).finishedAtStart());

    // Beside a PNG, the partial sum is the one continued.
    still::writeSumExr(folder / "p.partial.exr", sumOf(4, 2, 13, 14, 13, 24));
    EXPECT_EQ(planFor(line + (folder / "p.png").string()).samplesAtStart(), 2);

    // The same sum but for the program that wrote it: its version in the
    // header, changed in place.
    still::writeSumExr(folder / "version.exr", sumOf(4, 2, 13, 17, 13, 24), still::ExrCompression::none);
    {
        std::fstream file(folder / "version.exr", std::ios::in | std::ios::out | std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const auto at = bytes.find(still::sumWriterVersion());
        ASSERT_NE(at, std::string::npos);
        file.seekp(static_cast<std::streamoff>(at + still::sumWriterVersion().size() - 2));
        file.put('#');
    }

    // A PNG there without its partial sum: the finished picture of this
    // render says so in its text; any other picture is refused.
    const std::vector<std::uint8_t> pixels(4 * 2 * 3, 128);
    const auto picture = [&](const std::string& name, std::int64_t last, std::int64_t askedLast) {
        still::RenderPlan plan;
        plan.firstSample = 13;
        plan.samples = askedLast - 12;
        still::SumImage sum = sumOf(4, 2, 13, last, 0, 0);
        const auto text = still::pictureText(plan, sum);
        still::writePng(folder / name, 4, 2, std::span<const std::uint8_t>(pixels), text);
    };
    picture("done.png", 24, 24);
    EXPECT_TRUE(planFor(line + (folder / "done.png").string()).finishedPicture);
    picture("stopped.png", 20, 24);
    picture("longer.png", 30, 30);
    still::writePng(folder / "plain.png", 4, 2, std::span<const std::uint8_t>(pixels));

    struct Case {
        std::string name;
        still::SumImage sum; // written unless the file is made below
        std::string message;
    };
    still::SumImage gaps = sumOf(4, 2, 13, 17, 13, 24);
    gaps.sampleCount = 4;
    const Case cases[] = {
        {"size.exr", sumOf(8, 2, 13, 17, 13, 24), "it is 8x2, this render 4x2"},
        {"first.exr", sumOf(4, 2, 14, 17, 14, 25), "its run was asked for samples 14-25 and it holds 14-17, this "
                                                   "render is asked for 13-24"},
        {"asked.exr", sumOf(4, 2, 13, 17, 13, 30), "asked for samples 13-30"},
        {"old.exr", sumOf(4, 2, 13, 17, 0, 0), "it does not record the samples its run was asked for"},
        {"gaps.exr", gaps, "it lacks some of samples 13-17 (a merge with gaps)"},
        {"layers.exr", sumOf(4, 2, 13, 17, 13, 24, true), "it has the feature layers, this render draws no feature"},
        {"version.exr", {}, "it was rendered by rezuro-still "},
        {"text.exr", {}, "is not a sum written by rezuro-still"},
        {"stopped.png", {}, "its rezuroSampleRange is \"13-20\", this render's finished picture has \"13-24\""},
        {"longer.png", {}, "its rezuroSampleRange is \"13-30\""},
        {"plain.png", {}, "it does not say which render it shows"},
        {"folder.exr", {}, "it is not a regular file"},
        {"q.png", {}, "cannot --continue into " + (folder / "q.png").string() + ": " +
                          (folder / "q.png").string() + " is not a PNG picture"},
    };
    std::ofstream(folder / "text.exr") << "not an image";
    std::filesystem::create_directory(folder / "folder.exr");
    std::ofstream(folder / "q.png") << "a finished picture, or anything else";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = folder / c.name;
        if (c.sum.width > 0) {
            still::writeSumExr(file, c.sum);
        }
        const auto before = std::filesystem::is_regular_file(file) ? bytesOf(file) : "";
        try {
            planFor(line + file.string());
            ADD_FAILURE() << "accepted";
        } catch (const still::MismatchError& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        EXPECT_EQ(std::filesystem::is_regular_file(file) ? bytesOf(file) : "", before);
    }
}

} // namespace

// --no-layers asks for a sum without them, not for a resumed file to lose its
// own: rewriting that file in place is refused as a bad command line, while
// a sum written elsewhere may leave them out.
TEST(RenderPlan, NoLayersNeverStripsAResumedFileInPlace)
{
    stilltest::ScratchFolder folder;
    still::SumImage sum;
    sum.width = 4;
    sum.height = 2;
    sum.firstSample = sum.lastSample = sum.sampleCount = 1;
    sum.rgb.assign(sum.pixelCount() * 3, 1.0f);
    still::writeSumExr(folder / "plain.exr", sum);
    for (const std::string& name : still::featureChannelNames()) {
        sum.layers.push_back({name, std::vector<float>(sum.pixelCount(), 0.5f)});
    }
    still::writeSumExr(folder / "layered.exr", sum);
    still::writeSumExr(folder / "run.partial.exr", sum);

    struct Case {
        std::string line;
        bool refused;
    };
    const std::string at = folder.path().string() + "/";
    const Case cases[] = {
        {"--resume " + at + "layered.exr --no-layers", true},
        {"--resume " + at + "layered.exr --no-layers --out " + at + "./layered.exr", true},
        {"--resume " + at + "run.partial.exr --no-layers --out " + at + "run.png", true},
        {"--resume " + at + "layered.exr --no-layers --out " + at + "other.exr", false},
        {"--resume " + at + "layered.exr --no-layers --out " + at + "picture.png", false},
        {"--resume " + at + "plain.exr --no-layers", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string line = c.line + " --samples 3";
        if (c.refused) {
            const std::string message = stilltest::failureOf([&] { planFor(line); });
            EXPECT_NE(message.find("--no-layers would rewrite"), std::string::npos) << message;
            EXPECT_THROW(planFor(line), still::UsageError);
        } else {
            EXPECT_NO_THROW(planFor(line));
        }
    }
}
