// The still renderer inside a test process, beside the program's own present
// pass: tiling must not change a single value, and the PNG conversion done on
// the CPU must show what the present pass shows.
#include "gpu/framePasses.h"
#include "gpu/glFunctionLookup.h"
#include "gpu/renderResources.h"
#include "offscreen/glFailures.h"
#include "offscreen/hiddenGlContext.h"
#include "platformTesting.h"
#include "testGLContext.h"
#include "tools/still/featureChannels.h"
#include "tools/still/stillRenderer.h"
#include "tools/still/stopSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <string>

namespace {

constexpr int width = 48;
constexpr int height = 40;

still::RenderPlan planOf(std::int64_t first, std::int64_t samples)
{
    still::RenderPlan plan;
    plan.width = width;
    plan.height = height;
    plan.firstSample = first;
    plan.samples = samples;
    return plan;
}

// The render loop's hooks as a test drives them: a stop after some tiles, and
// every sum so far it is offered.
struct TestHooks : still::RenderLoopHooks {
    int tiles = 0;
    int stopAtTile = 0; // 0: never
    bool wantAllSums = false;
    std::vector<still::SumImage> sumsSoFar;

    bool stopRequested() override { return stopAtTile > 0 && ++tiles >= stopAtTile; }
    bool wantsSumSoFar(double) override { return wantAllSums; }
    void sumSoFar(const still::SumImage& sum) override { sumsSoFar.push_back(sum); }
};

still::RenderOutcome renderQuietly(still::StillRenderer& renderer, std::int64_t first, std::int64_t samples,
                                   double tileSeconds)
{
    TestHooks hooks;
    renderer.setTileSeconds(tileSeconds);
    return renderer.render(planOf(first, samples), hooks);
}

bool sameSums(const still::SumImage& a, const still::SumImage& b)
{
    return a.rgb.size() == b.rgb.size() && a.firstSample == b.firstSample && a.lastSample == b.lastSample &&
           a.sampleCount == b.sampleCount &&
           std::memcmp(a.rgb.data(), b.rgb.data(), a.rgb.size() * sizeof(float)) == 0;
}

TEST(StillRenderer, TilesChangeNothingAndThePictureIsThePresentPass)
{
    ASSERT_TRUE(createTestGLContext(width, height));
    still::StillRenderer renderer(width, height, true);

    // The thinnest tiles (after the first, 16 rows: 16 + 16 + 8) against
    // tiles as large as the pace allows.
    const auto rowByRow = renderQuietly(renderer, 1, 3, 1e-9);
    const auto whole = renderQuietly(renderer, 1, 3, 10.0);
    EXPECT_EQ(renderState.sampleCount, 3.0f);
    EXPECT_EQ(whole.sum.sampleCount, 3);
    EXPECT_EQ(whole.sum.lastSample, 3);
    ASSERT_EQ(whole.sum.rgb.size(), static_cast<std::size_t>(width) * height * 3);
    ASSERT_EQ(rowByRow.sum.rgb.size(), whole.sum.rgb.size());
    EXPECT_EQ(std::memcmp(rowByRow.sum.rgb.data(), whole.sum.rgb.data(), whole.sum.rgb.size() * sizeof(float)), 0);

    // Every row was drawn: none is left at zero.
    for (int y = 0; y < height; ++y) {
        const float* row = whole.sum.rgb.data() + static_cast<std::size_t>(y) * width * 3;
        EXPECT_TRUE(std::any_of(row, row + width * 3, [](float v) { return v > 0.0f; })) << "row " << y;
    }

    // The present pass divides by u.z, the count of the last frame: with the
    // first sample at 1 that is the number of samples summed.
    presentPass();
    glFinish();
    std::vector<std::uint8_t> shown(static_cast<std::size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, shown.data());
    const auto bytes = still::displayBytes(whole.sum);
    int differ = 0;
    int differFlipped = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                // The window's row 0 is the bottom; the file's row 0 the top.
                const int window = shown[(static_cast<std::size_t>(height - 1 - y) * width + x) * 4 + c];
                const int flipped = shown[(static_cast<std::size_t>(y) * width + x) * 4 + c];
                const int file = bytes[(static_cast<std::size_t>(y) * width + x) * 3 + c];
                differ += std::abs(window - file) > 1;
                differFlipped += std::abs(flipped - file) > 1;
            }
        }
    }
    EXPECT_EQ(differ, 0);
    // The picture is not symmetric top to bottom, so the row order was tested.
    EXPECT_GT(differFlipped, width * height / 4);
    destroyTestGLContext();
}

// A run stopped between tiles keeps exactly its complete samples, a resumed
// run continues bit for bit, and checkpoints come at whole samples.
TEST(StillRenderer, StopResumeAndCheckpointKeepEveryBit)
{
    ASSERT_TRUE(createTestGLContext(width, height));
    still::StillRenderer renderer(width, height, true);
    const auto whole = renderQuietly(renderer, 4, 5, 1e-9);
    const auto firstTwo = renderQuietly(renderer, 4, 2, 1e-9);

    // Tiles of 16 rows: three a sample, so the fifth tile is in the second sample.
    TestHooks stopping;
    stopping.stopAtTile = 7;
    const auto stopped = renderer.render(planOf(4, 5), stopping);
    EXPECT_EQ(stopped.end, still::RenderEnd::stopped);
    EXPECT_EQ(stopped.rendered, 2);
    EXPECT_TRUE(sameSums(stopped.sum, firstTwo.sum));

    TestHooks checkpointing;
    checkpointing.wantAllSums = true;
    still::RenderPlan resuming = planOf(4, 5);
    resuming.resumed = stopped.sum;
    const auto resumed = renderer.render(resuming, checkpointing);
    const std::vector<still::SumImage>& checkpoints = checkpointing.sumsSoFar;
    EXPECT_EQ(resumed.end, still::RenderEnd::allSamples);
    EXPECT_EQ(resumed.rendered, 3);
    EXPECT_TRUE(sameSums(resumed.sum, whole.sum));
    // After samples 3 and 4 of 5; the last one is the result itself.
    ASSERT_EQ(checkpoints.size(), 2u);
    EXPECT_EQ(checkpoints[0].sampleCount, 3);
    EXPECT_EQ(checkpoints[1].lastSample, 7);

    still::RenderPlan timed = planOf(1, 1000);
    timed.seconds = 1e-9;
    TestHooks none;
    const auto cut = renderer.render(timed, none);
    EXPECT_EQ(cut.end, still::RenderEnd::timeLimit);
    EXPECT_EQ(cut.sum.sampleCount, 1);
    destroyTestGLContext();
}

// A run resumed from a file that an earlier rezuro-still wrote keeps that
// file's set of layers, and hands the denoiser that set too, each plane the
// file's samples and the run's together as the sum it writes holds them: a
// plane the file lacks holds the run's own samples alone (a count of lit
// samples that leaves out the file's would make lit pixels look black).
TEST(StillRenderer, AResumedRunDenoisesWithTheLayersOfItsFile)
{
    ASSERT_TRUE(createTestGLContext(width, height));
    still::StillRenderer renderer(width, height, true);
    still::RenderPlan first = planOf(4, 2);
    first.features = true;
    TestHooks hooks;
    const auto part = renderer.render(first, hooks);
    for (const still::FeatureSet set : {still::FeatureSet::first, still::FeatureSet::gloss, still::FeatureSet::today}) {
        SCOPED_TRACE("set " + std::to_string(static_cast<int>(set)));
        still::RenderPlan resuming = planOf(4, 5);
        resuming.features = true;
        still::SumImage kept = part.sum;
        const std::vector<std::string>& names = still::featureChannelNames(set);
        std::erase_if(kept.layers, [&names](const still::SumPlane& plane) {
            return std::find(names.begin(), names.end(), plane.name) == names.end();
        });
        resuming.resumed = kept;
        const auto resumed = renderer.render(resuming, hooks);
        ASSERT_EQ(still::featureSetOf(resumed.sum), set);
        const denoise::FeatureLayers handed = renderer.featureLayers();
        const denoise::FeatureLayers written = still::featureLayersOf(resumed.sum);
        EXPECT_EQ(handed.albedo, written.albedo);
        EXPECT_EQ(handed.gloss, written.gloss);
        EXPECT_EQ(handed.mixture, written.mixture);
        EXPECT_EQ(handed.lit, written.lit);
        EXPECT_EQ(handed.lit.empty(), set != still::FeatureSet::today);
    }
    destroyTestGLContext();
}

TEST(StillRenderer, SizesBeyondTheDriverNameTheLimit)
{
    ASSERT_TRUE(createTestGLContext(width, height));
    GLint most = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &most);
    try {
        still::StillRenderer tooWide(most + 1, 8, true);
        ADD_FAILURE() << "accepted";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("GL_MAX_TEXTURE_SIZE of " + std::to_string(most)), std::string::npos)
            << error.what();
    }
    destroyTestGLContext();
}

#ifndef _WIN32
// The three stop signals stay the tool's while its GL context and renderer
// exist: the platform layer takes them only around windows that are shown.
TEST(StillRenderer, TheHiddenContextLeavesTheStopSignalsToTheTool)
{
    const auto handlerOf = [](int signal) {
        struct sigaction current {};
        sigaction(signal, nullptr, &current);
        return current.sa_handler;
    };
    still::installStopSignals();
    const auto toolHandler = handlerOf(SIGINT);
    ASSERT_NE(toolHandler, SIG_DFL);
    {
        offscreen::HiddenGlContext context;
        still::StillRenderer renderer(width, height, true);
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            EXPECT_EQ(handlerOf(signal), toolHandler) << signal;
        }
    }
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        EXPECT_EQ(handlerOf(signal), toolHandler) << signal;
    }
}
#endif

// With the tools' policy (rezuro-still's main chooses it), a GL function the
// driver lacks fails the render, naming it, instead of drawing on a stand-in;
// once the driver offers it again, nothing of the failure is left behind.
TEST(StillRenderer, AMissingEntryPointFailsNamingIt)
{
    offscreen::failOnMissingGlFunctions();
    ASSERT_TRUE(createTestGLContext(width, height));
    still::StillRenderer renderer(width, height, true);
    platformHideProcAddress("glUniform3f");
    TestHooks none;
    try {
        renderer.render(planOf(1, 2), none);
        ADD_FAILURE() << "rendered on a stand-in";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()), "the OpenGL driver does not offer glUniform3f");
    }
    platformClearHiddenProcAddresses();
    still::StillRenderer another(width, height, true);
    EXPECT_EQ(another.render(planOf(1, 2), none).sum.sampleCount, 2);
    setMissingGlFunctionHandler(nullptr);
    destroyTestGLContext();
}

} // namespace
