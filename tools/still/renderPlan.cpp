#include "tools/still/renderPlan.h"

#include "tools/still/errors.h"
#include "tools/still/featureSums.h"
#include "tools/still/imageFiles/exrFile.h"
#include "tools/still/resultFiles.h"

#include <string>
#include <system_error>

namespace still {
namespace {

std::string sizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

// Takes the size and the first sample from the file to resume; what the
// command line gave must agree with it.
void takeResumed(const RenderOptions& options, RenderPlan& plan)
{
    const std::filesystem::path& file = *options.resume;
    SumImage sum = readSumExr(file);
    const std::string name = file.string();
    if (sum.sampleCount != sum.lastSample - sum.firstSample + 1) {
        throw StillError("cannot resume " + name + ": it lacks some of samples " + std::to_string(sum.firstSample) +
                         "-" + std::to_string(sum.lastSample) + " (a merge with gaps)");
    }
    if (options.sizeGiven && (options.width != sum.width || options.height != sum.height)) {
        throw StillError("cannot resume " + name + ": it is " + sizeText(sum.width, sum.height) +
                         ", not the --size asked for");
    }
    if (options.firstSampleGiven && options.firstSample != sum.firstSample) {
        throw StillError("cannot resume " + name + ": its samples start at " + std::to_string(sum.firstSample) +
                         ", not at --first-sample " + std::to_string(options.firstSample));
    }
    if (!sum.layers.empty() && !hasFeatureSums(sum)) {
        throw StillError("cannot resume " + name + ": its layers are not the feature layers rezuro-still draws");
    }
    if (options.denoise && sum.layers.empty()) {
        throw StillError("cannot --denoise when resuming " + name +
                         ": it has no feature layers for its samples (written with --no-layers, or without "
                         "--denoise beside a PNG)");
    }
    plan.width = sum.width;
    plan.height = sum.height;
    plan.firstSample = sum.firstSample;
    plan.resumedFile = file;
    if (!plan.out) {
        plan.out = file;
    }
    plan.resumed = std::move(sum);
}

// The last sample drawn must still have a seed of its own.
void checkSampleRange(const RenderPlan& plan)
{
    if (plan.lastSample() <= lastDistinctSample) {
        return;
    }
    const std::string limit =
        std::to_string(lastDistinctSample) + ", the last one with a seed of its own";
    if (!plan.resumed) {
        throw UsageError("--first-sample " + std::to_string(plan.firstSample) + " with --samples " +
                         std::to_string(plan.samples) + " goes past sample " + limit);
    }
    throw StillError("samples " + std::to_string(plan.firstSample) + " to " + std::to_string(plan.lastSample()) +
                     " go past sample " + limit);
}

// For the denoiser, and by default into every sum file, but only on top of a
// resumed sum that has them.
bool drawsFeatures(const RenderOptions& options, const RenderPlan& plan)
{
    if (options.denoise) {
        return true;
    }
    if (!options.layers) {
        return false;
    }
    if (plan.resumed) {
        return !plan.resumed->layers.empty();
    }
    return plan.out && fileKindOf(*plan.out) == FileKind::exr;
}

// A resumed file keeps what it holds unless another file is asked for:
// --no-layers must not rewrite it in place without its feature layers.
void checkLayersKept(const RenderOptions& options, const RenderPlan& plan)
{
    if (!plan.resumed || plan.resumed->layers.empty() || plan.features || !plan.checkpointFile) {
        return;
    }
    std::error_code error;
    if (std::filesystem::equivalent(*plan.checkpointFile, *options.resume, error)) {
        throw UsageError("--no-layers would rewrite " + options.resume->string() +
                         " without the feature layers it holds; resume it without --no-layers, or give "
                         "--out NEW.exr for a sum without them");
    }
}

} // namespace

RenderPlan planRender(const RenderOptions& options)
{
    RenderPlan plan;
    plan.width = options.width;
    plan.height = options.height;
    plan.firstSample = options.firstSample;
    plan.samples = options.samples;
    plan.seconds = options.seconds;
    plan.denoise = options.denoise;
    plan.out = options.out;
    plan.pngBits = options.pngBits;
    plan.dumpTextures = options.dumpTextures;
    plan.quiet = options.quiet;
    plan.progress = options.progress;
    plan.statsFile = options.stats;
    if (options.resume) {
        takeResumed(options, plan);
    }
    checkSampleRange(plan);
    plan.features = drawsFeatures(options, plan);
    if (plan.out) {
        plan.checkpointFile = fileKindOf(*plan.out) == FileKind::exr ? *plan.out : partialSumFileFor(*plan.out);
        plan.checkpointSeconds = options.checkpointMinutes * 60.0;
    }
    checkLayersKept(options, plan);
    plan.dumpOnly = plan.dumpTextures && !plan.out;
    if (options.previewSeconds > 0.0) {
        if (!plan.out) {
            throw UsageError("--preview needs --out FILE.png or FILE.exr");
        }
        plan.previewSeconds = options.previewSeconds;
        plan.previewFile = fileKindOf(*plan.out) == FileKind::png ? *plan.out : previewFileFor(*plan.out);
    }
    return plan;
}

} // namespace still
