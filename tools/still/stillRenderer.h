// The renderer: everything rezuro-still does on the GPU. It sets up the
// program's frame pipeline at the plan's size (and checks that the driver can
// run it), then draws the plan's samples with the accumulate pass in
// scissored tiles, no present pass, the feature layers beside them when the
// plan asks, and hands back the sums. The sums themselves live in
// gpu/accumulation; this file owns the render loop and its timing.
#pragma once

#include "tools/denoise/featureLayers.h"
#include "tools/still/featureChannels.h"
#include "tools/still/renderEvents.h"
#include "tools/still/renderPlan.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace denoise {
class FeatureLayerPass;
}

namespace still {

// Needs a current GL context for its whole life.
class StillRenderer {
public:
    // Builds the pipeline's resources for width x height and checks that both
    // programs built and that the float buffer can be drawn into. Throws
    // StillError otherwise. quiet: keep the shader build lines off stdout.
    StillRenderer(int width, int height, bool quiet);
    ~StillRenderer();
    StillRenderer(const StillRenderer&) = delete;
    StillRenderer& operator=(const StillRenderer&) = delete;

    // Writes label.png and lettering.png into folder, as the shaders see them.
    void dumpTextures(const std::filesystem::path& folder) const;

    // Draws the plan's samples (of the renderer's size), starting from empty
    // sums or the plan's resumed one, so it may be called again. Throws
    // StillError when OpenGL fails, naming what failed.
    RenderOutcome render(const RenderPlan& plan, RenderLoopHooks& hooks);

    // The feature layers of the last render that drew them, as the denoiser
    // takes them: the planes of the set its sums keep (a run resumed from an
    // earlier rezuro-still's file draws the others for its own samples only).
    denoise::FeatureLayers featureLayers() const;

    // Tiles are sized to take about this long; no single draw should run long
    // (desktop drivers reset a GPU whose draw takes more than about two seconds).
    void setTileSeconds(double seconds) { tileSeconds_ = seconds; }

private:
    void warmUp() const;
    // The complete sum of firstSample.. (`samples` of them), with the feature
    // layers when they are drawn.
    SumImage readSum(std::int64_t firstSample, std::int64_t samples) const;

    double tileSeconds_ = 0.1;
    std::unique_ptr<denoise::FeatureLayerPass> features_;
    // The set of feature layers the sums keep: an earlier one where the run
    // goes on from a file an earlier rezuro-still wrote, whose channels
    // they keep and no others.
    FeatureSet keptLayers_ = FeatureSet::today;
};

} // namespace still
