// The files a render leaves: on a stop, the sum that can be resumed is
// written before the picture, so that a disk with room for only one keeps
// what matters; a finished run removes the partial sum.
#include "testFiles.h"
#include "tools/still/imageFiles/exrFile.h"
#include "tools/still/renderFiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

still::RenderOutcome outcomeOf(still::RenderEnd end)
{
    still::RenderOutcome outcome;
    outcome.end = end;
    outcome.rendered = 3;
    outcome.sum.width = 4;
    outcome.sum.height = 2;
    outcome.sum.firstSample = 1;
    outcome.sum.lastSample = outcome.sum.sampleCount = 3;
    outcome.sum.rgb.assign(outcome.sum.pixelCount() * 3, 0.75f);
    return outcome;
}

still::RenderPlan planFor(const stilltest::ScratchFolder& folder)
{
    still::RenderPlan plan;
    plan.width = 4;
    plan.height = 2;
    plan.samples = 8;
    plan.out = folder / "picture.png";
    plan.checkpointFile = folder / "picture.partial.exr";
    return plan;
}

TEST(StillRenderFiles, AStopKeepsTheResumableSumEvenWhenThePictureFails)
{
    stilltest::ScratchFolder folder;
    const still::RenderPlan plan = planFor(folder);
    const still::RenderOutcome stopped = outcomeOf(still::RenderEnd::stopped);

    const auto written = still::writeRenderResults(plan, stopped);
    EXPECT_EQ(written, (std::vector<std::filesystem::path>{*plan.out, *plan.checkpointFile}));

    // The picture cannot be written (a FIFO stands in for a full disk): the
    // sum is there all the same, complete, for --resume.
    std::filesystem::remove(*plan.out);
    std::filesystem::remove(*plan.checkpointFile);
    ASSERT_EQ(mkfifo(plan.out->c_str(), 0644), 0);
    EXPECT_ANY_THROW(still::writeRenderResults(plan, stopped));
    EXPECT_EQ(still::readSumExr(*plan.checkpointFile).sampleCount, 3);

    // A run cut by its time limit keeps it too: it has not all its samples.
    std::filesystem::remove(*plan.out);
    std::filesystem::remove(*plan.checkpointFile);
    const auto cut = still::writeRenderResults(plan, outcomeOf(still::RenderEnd::timeLimit));
    EXPECT_EQ(cut, (std::vector<std::filesystem::path>{*plan.out, *plan.checkpointFile}));

    // A finished run needs the partial sum no more.
    still::RenderPlan allThree = plan;
    allThree.samples = 3;
    const auto finished = still::writeRenderResults(allThree, outcomeOf(still::RenderEnd::allSamples));
    EXPECT_EQ(finished, std::vector<std::filesystem::path>{*plan.out});
    EXPECT_EQ(folder.names(), std::vector<std::string>{"picture.png"});
}

} // namespace
