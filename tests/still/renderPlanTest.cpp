// The render plan: what the command line and a resumed file decide together,
// checked once before any GL work.
#include "tools/still/commandLine.h"
#include "tools/still/errors.h"
#include "tools/still/featureSums.h"
#include "tools/still/imageFiles/exrFile.h"
#include "tools/still/renderPlan.h"
#include "testFiles.h"

#include <gtest/gtest.h>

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
        {"--size 8x8", false, "", 0.0},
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
    EXPECT_THROW(planFor("--size 8x8 --preview 5"), still::UsageError);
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
    for (const std::string& name : still::featureSumNames()) {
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
