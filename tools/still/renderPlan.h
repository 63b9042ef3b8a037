// What one render will do, decided once before any GL work: the picture's
// size, the samples, the sum it continues, the feature layers, the limits and
// the files. Built from the command line and the file to resume, which must
// agree; every check that needs both is made here and nowhere else. The
// renderer, the files and the console report read the plan and never the
// command line.
#pragma once

#include "tools/still/commandLine.h"
#include "tools/still/imageFiles/pngFile.h"
#include "tools/still/imageFiles/sumImage.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <vector>

namespace still {

// The sample count reaches the shaders as a 32-bit float, which counts exactly
// up to 2^24; past it two samples would share a seed.
constexpr std::int64_t lastDistinctSample = 16777216;
// The widest and tallest picture the command line takes.
constexpr int largestSide = 16384;

struct RenderPlan {
    // The picture.
    int width = 0;
    int height = 0;

    // The samples: the finished sum holds samples firstSample to lastSample()
    // (its `samples`), those of `resumed` included.
    std::int64_t firstSample = 1;
    std::int64_t samples = 1;
    // The sum this run continues (samples firstSample.. without gaps), or none.
    std::optional<SumImage> resumed;
    std::optional<std::filesystem::path> resumedFile;
    // The resumed sum is this render's own, found by --continue.
    bool continued = false;
    // --continue found --out to be this render's finished PNG: nothing to do.
    bool finishedPicture = false;
    // This run goes past the samples the resumed file was asked for, which
    // ended here (0: it does not).
    std::int64_t extendsAskedLast = 0;

    // Limits for this run: the sample in progress is finished.
    double seconds = std::numeric_limits<double>::infinity();

    // The feature layers are drawn beside every sample (for the denoiser and
    // into every sum file that can hold them).
    bool features = false;
    // The picture written is the denoised mean (an EXR keeps the raw mean
    // and the sums beside it).
    bool denoise = false;

    // Files. out: the result; checkpointFile: where the sum so far is saved
    // while rendering and kept when stopped (out itself for an EXR, the
    // partial sum beside a PNG), every checkpointSeconds (0: never).
    std::optional<std::filesystem::path> out;
    // out was chosen by the plan (no --out, no --no-out): said at the start.
    bool outByDefault = false;
    std::optional<std::filesystem::path> checkpointFile;
    // With denoise: the raw picture also as this PNG.
    std::optional<std::filesystem::path> rawOut;
    double checkpointSeconds = 0.0;
    int pngBits = 8;
    std::optional<std::filesystem::path> dumpTextures;
    // Only textures are dumped; nothing is rendered.
    bool dumpOnly = false;

    // The picture so far, every previewSeconds (0: never), at whole samples:
    // the out PNG itself, or FILE.preview.png beside an out EXR.
    double previewSeconds = 0.0;
    std::optional<std::filesystem::path> previewFile;
    // The run's figures as JSON, written at its end.
    std::optional<std::filesystem::path> statsFile;

    // Console: nothing but errors (and the progress, when asked for by name).
    bool quiet = false;
    ProgressForm progress = ProgressForm::automatic;

    std::int64_t lastSample() const { return firstSample + samples - 1; }
    std::int64_t samplesAtStart() const { return resumed ? resumed->sampleCount : 0; }
    // The resumed sum already holds every sample asked for.
    bool finishedAtStart() const { return resumed && resumed->sampleCount >= samples; }
    // The samples asked for, recorded in every sum written: firstSample to
    // lastSample(), or further when a resumed sum holds more.
    std::int64_t askedLastSample() const
    {
        return resumed ? std::max(lastSample(), resumed->lastSample) : lastSample();
    }
};

// sum (of the plan's samples) marked with the range the plan was asked for,
// as every sum of the render is written.
SumImage withAskedRange(SumImage sum, const RenderPlan& plan);

// The text chunks of a PNG result of the plan, whose sum is sum: the samples
// it shows, those asked for, the program, whether denoised; what --continue
// reads back to know a finished picture of the same render.
std::vector<PngText> pictureText(const RenderPlan& plan, const SumImage& sum);

// Reads the file to resume or continue, if any, and decides. Throws
// UsageError for what the command line alone gets wrong, MismatchError for a
// file to continue that holds another render, and StillError for a file to
// resume that does not fit; writes nothing and touches no GL.
RenderPlan planRender(const RenderOptions& options);

} // namespace still
