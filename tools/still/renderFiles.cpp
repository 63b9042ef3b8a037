#include "tools/still/renderFiles.h"

#include "tools/still/atomicFile.h"
#include "tools/still/errors.h"
#include "tools/still/resultFiles.h"

#include <system_error>

namespace still {
namespace {

void prepareFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder)) {
        throw StillError("cannot write textures into " + folder.string() +
                         (error ? ": " + error.message() : ": it is not a folder"));
    }
}

} // namespace

void checkRenderFilesWritable(const RenderPlan& plan)
{
    if (plan.out) {
        checkWritable(*plan.out);
    }
    if (plan.checkpointFile) {
        checkWritable(*plan.checkpointFile);
    }
    if (plan.rawOut) {
        checkWritable(*plan.rawOut);
    }
    if (plan.dumpTextures) {
        prepareFolder(*plan.dumpTextures);
        checkWritable(*plan.dumpTextures / "label.png");
        checkWritable(*plan.dumpTextures / "lettering.png");
    }
}

void writeCheckpoint(const RenderPlan& plan, const SumImage& sum)
{
    writeResult(*plan.checkpointFile, sum);
}

std::vector<std::filesystem::path> writeRenderResults(const RenderPlan& plan, const RenderOutcome& outcome,
                                                      std::span<const float> denoised)
{
    std::vector<std::filesystem::path> written;
    if (!plan.out || outcome.sum.sampleCount == 0) {
        return written;
    }
    const bool partialSum = plan.checkpointFile != plan.out;
    // A run that ends before its samples (stopped, or at its time limit)
    // keeps its sum to go on from, written before the picture: with little
    // room left on the disk, what can be resumed matters more.
    const bool endsEarly = outcome.sum.sampleCount < plan.samples;
    if (partialSum && endsEarly) {
        writeResult(*plan.checkpointFile, outcome.sum);
        written.push_back(*plan.checkpointFile);
    }
    writeResult(*plan.out, outcome.sum, plan.pngBits, denoised, pictureText(plan, outcome.sum));
    written.insert(written.begin(), *plan.out);
    if (plan.rawOut && !denoised.empty()) {
        writeResult(*plan.rawOut, outcome.sum, plan.pngBits);
        written.insert(written.begin() + 1, *plan.rawOut);
    }
    // A finished run needs its partial sum no more.
    if (partialSum && !endsEarly) {
        std::error_code ignored;
        std::filesystem::remove(*plan.checkpointFile, ignored);
    }
    return written;
}

} // namespace still
