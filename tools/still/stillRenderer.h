// Drives the program's frame pipeline to render a still: the accumulate pass
// in scissored tiles, no present pass, the sum read back at the end.
#pragma once

#include "tools/denoise/featurePass.h"
#include "tools/still/imageFiles/sumImage.h"
#include "tools/still/progress.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>

namespace still {

struct RenderRequest {
    std::int64_t firstSample = 1;
    // The samples the finished sum holds, those of resumeFrom included.
    std::int64_t samples = 1;
    // For this run; the sample in progress is finished.
    double seconds = std::numeric_limits<double>::infinity();
    // A sum of samples firstSample.. without gaps to continue from, or null;
    // with features, it must carry the feature layers.
    const SumImage* resumeFrom = nullptr;
    // Called with the sum so far at whole samples, this often (0: never).
    double checkpointSeconds = 0.0;
    std::function<void(const SumImage&)> checkpoint;
    // Asked after every tile; true stops the run with the samples completed.
    std::function<bool()> stopRequested;
    // Tiles are sized to take about this long; no single draw should run long
    // (desktop drivers reset a GPU whose draw takes more than about two seconds).
    double tileSeconds = 0.1;
    // When given, drawn after the accumulate pass over every tile, and its
    // sums go with the picture's into checkpoints and the outcome.
    denoise::FeaturePass* features = nullptr;
};

enum class RenderEnd { allSamples, timeLimit, stopped };

struct RenderOutcome {
    SumImage sum;           // every completed sample, resumed ones included
    std::int64_t rendered = 0; // samples rendered by this run
    double seconds = 0.0;   // spent rendering, from the first tile to the last
    RenderEnd end = RenderEnd::allSamples;
};

// Needs a current GL context for its whole life.
class StillRenderer {
public:
    // Builds the pipeline's resources for width x height and checks that both
    // programs built and that the float buffer can be drawn into. Throws
    // StillError otherwise. quiet: keep the shader build lines off stdout.
    StillRenderer(int width, int height, bool quiet);

    // Writes label.png and lettering.png into folder, as the shaders see them.
    void dumpTextures(const std::filesystem::path& folder) const;

    // Starts from empty buffers (or resumeFrom's sum), so it may be called
    // again. Throws StillError when OpenGL fails, naming what failed.
    RenderOutcome render(const RenderRequest& request, ProgressReporter& progress);

private:
    void warmUp() const;
    void loadSum(const SumImage& sum) const;
    // The complete sum, from the buffer last written, with the feature
    // layers when features is given.
    SumImage readSum(std::int64_t firstSample, std::int64_t samples, const denoise::FeaturePass* features) const;

    int width_;
    int height_;
};

} // namespace still
