#include "tools/still/commands.h"

#include "offscreen/hiddenGlContext.h"
#include "tools/denoise/denoiser.h"
#include "tools/denoise/featurePass.h"
#include "tools/still/atomicFile.h"
#include "tools/still/errors.h"
#include "tools/still/featureSums.h"
#include "tools/still/imageFiles/exrFile.h"
#include "tools/still/merge.h"
#include "tools/still/progress.h"
#include "tools/still/resultFiles.h"
#include "tools/still/stillRenderer.h"
#include "tools/still/stopSignals.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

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

std::string samplesText(const SumImage& image)
{
    return "samples " + std::to_string(image.firstSample) + "-" + std::to_string(image.lastSample) + " (" +
           std::to_string(image.sampleCount) + ")";
}

// The denoised mean, as a sum of one sample (the PNG writer divides by the
// count); adds the seconds it took to `seconds`. Needs a current GL context.
SumImage denoised(const SumImage& sum, const denoise::FeatureLayers& layers, double& seconds)
{
    const auto start = std::chrono::steady_clock::now();
    SumImage mean = sum;
    denoise::Denoiser denoiser;
    mean.rgb = denoiser.denoise(sum.rgb, layers, static_cast<double>(sum.sampleCount));
    mean.sampleCount = 1;
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return mean;
}

// Takes the size and the samples from the file to resume; what the command
// line gave must agree with it.
SumImage loadResumed(RenderOptions& options)
{
    const std::filesystem::path& file = *options.resume;
    SumImage sum = readSumExr(file);
    const std::string name = file.string();
    if (sum.sampleCount != sum.lastSample - sum.firstSample + 1) {
        throw StillError("cannot resume " + name + ": it lacks some of samples " + std::to_string(sum.firstSample) +
                         "-" + std::to_string(sum.lastSample) + " (a merge with gaps)");
    }
    if (options.sizeGiven && (options.width != sum.width || options.height != sum.height)) {
        throw StillError("cannot resume " + name + ": it is " + std::to_string(sum.width) + "x" +
                         std::to_string(sum.height) + ", not the --size asked for");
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
    options.width = sum.width;
    options.height = sum.height;
    options.firstSample = sum.firstSample;
    if (!options.out) {
        options.out = file;
    }
    return sum;
}

// Where the sum so far is saved while rendering, if anywhere.
std::optional<std::filesystem::path> checkpointFileFor(const RenderOptions& options)
{
    if (!options.out) {
        return std::nullopt;
    }
    return fileKindOf(*options.out) == FileKind::exr ? *options.out : partialSumFileFor(*options.out);
}

// Whether the run draws the feature layers: for the denoiser, and by default
// into every sum file, but only on top of a resumed sum that has them.
bool drawsFeatures(const RenderOptions& options, const std::optional<SumImage>& resumed)
{
    if (options.denoise) {
        return true;
    }
    if (!options.layers) {
        return false;
    }
    if (resumed) {
        return !resumed->layers.empty();
    }
    return options.out && fileKindOf(*options.out) == FileKind::exr;
}

void say(bool quiet, const std::string& line)
{
    if (!quiet) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
}

std::string secondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

std::string figuresText(const RenderOptions& options, const RenderOutcome& outcome)
{
    const double rate = outcome.seconds > 0.0 ? static_cast<double>(outcome.rendered) / outcome.seconds : 0.0;
    const double paths = rate * options.width * static_cast<double>(options.height);
    char text[64];
    std::snprintf(text, sizeof text, " (%.0f paths/s)", paths);
    return rateText(rate) + text;
}

// Writes the result, `picture` (the sum, or its denoised mean), and keeps or
// drops the partial sum beside a PNG; the files written.
std::vector<std::string> writeOutputs(const RenderOptions& options,
                                      const std::optional<std::filesystem::path>& checkpointFile,
                                      const RenderOutcome& outcome, const SumImage& picture)
{
    std::vector<std::string> written;
    if (!options.out || outcome.sum.sampleCount == 0) {
        return written;
    }
    writeResult(*options.out, picture, options.pngBits);
    written.push_back(options.out->string());
    if (checkpointFile != options.out) {
        // A stopped run keeps its sum for --resume; a finished one needs it no more.
        if (outcome.end == RenderEnd::stopped) {
            writeResult(*checkpointFile, outcome.sum);
            written.push_back(checkpointFile->string());
        } else {
            std::error_code ignored;
            std::filesystem::remove(*checkpointFile, ignored);
        }
    }
    return written;
}

// denoiseSeconds: how long the denoiser took, or a negative number without one.
void reportRun(const RenderOptions& options, const RenderOutcome& outcome, bool resumed,
               const std::vector<std::string>& written, double denoiseSeconds)
{
    const SumImage& sum = outcome.sum;
    if (outcome.rendered > 0) {
        const std::string now = resumed ? ", " + std::to_string(outcome.rendered) + " of them now" : "";
        say(options.quiet, "Rendered " + std::to_string(options.width) + "x" + std::to_string(options.height) + ", " +
                               samplesText(sum) + now + " in " + secondsText(outcome.seconds) + ": " +
                               figuresText(options, outcome));
    } else if (resumed && outcome.end != RenderEnd::stopped) {
        say(options.quiet, "Nothing to render: " + options.resume->string() + " holds " + samplesText(sum) +
                               " of the " + std::to_string(options.samples) + " asked for");
    }
    if (denoiseSeconds >= 0) {
        say(options.quiet, "Denoised in " + secondsText(denoiseSeconds));
    }
    for (const std::string& file : written) {
        say(options.quiet, "Wrote " + file);
    }
    if (outcome.end == RenderEnd::timeLimit) {
        say(options.quiet, "The time limit (--seconds) ended the run: " + std::to_string(sum.sampleCount) + " of " +
                               std::to_string(options.samples) + " samples");
    }
}

// Says, even when quiet, what a signal left; the exit status.
int reportStop(const SumImage& sum, const std::vector<std::string>& written)
{
    const int signal = stopSignal();
    std::fflush(stdout);
    if (sum.sampleCount == 0) {
        std::fprintf(stderr, "rezuro-still: stopped by signal %d before a sample was complete; nothing written\n",
                     signal);
    } else if (written.empty()) {
        std::fprintf(stderr, "rezuro-still: stopped by signal %d after %s (no --out to keep them in)\n", signal,
                     samplesText(sum).c_str());
    } else {
        std::string files;
        for (const std::string& file : written) {
            if (!files.empty()) {
                files += " and ";
            }
            files += file;
        }
        std::fprintf(stderr, "rezuro-still: stopped by signal %d; kept %s in %s\n", signal, samplesText(sum).c_str(),
                     files.c_str());
    }
    return 128 + signal;
}

} // namespace

int runRender(RenderOptions options)
{
    std::optional<SumImage> resumed;
    if (options.resume) {
        resumed = loadResumed(options);
    }
    // The last sample drawn must still have a seed of its own.
    if (options.firstSample + options.samples - 1 > lastDistinctSample) {
        throw StillError("samples " + std::to_string(options.firstSample) + " to " +
                         std::to_string(options.firstSample + options.samples - 1) + " go past sample " +
                         std::to_string(lastDistinctSample) + ", the last one with a seed of its own");
    }
    const auto checkpointFile = checkpointFileFor(options);

    // Fail before a long render, not after it.
    if (options.out) {
        checkWritable(*options.out);
    }
    if (checkpointFile) {
        checkWritable(*checkpointFile);
    }
    if (options.dumpTextures) {
        prepareFolder(*options.dumpTextures);
        checkWritable(*options.dumpTextures / "label.png");
        checkWritable(*options.dumpTextures / "lettering.png");
    }

    offscreen::HiddenGlContext context;
    StillRenderer renderer(options.width, options.height, options.quiet);
    if (options.dumpTextures) {
        renderer.dumpTextures(*options.dumpTextures);
        say(options.quiet, "Wrote label.png and lettering.png into " + options.dumpTextures->string());
        if (!options.out) {
            return 0;
        }
    }

    const std::int64_t samplesAtStart = resumed ? resumed->sampleCount : 0;
    ProgressReporter progress(progressStyleFor(options.quiet), stderr, options.samples, options.seconds,
                              options.firstSample, samplesAtStart);
    RenderRequest request;
    request.firstSample = options.firstSample;
    request.samples = options.samples;
    request.seconds = options.seconds;
    request.resumeFrom = resumed ? &*resumed : nullptr;
    request.stopRequested = [] { return stopSignal() != 0; };
    if (checkpointFile) {
        request.checkpointSeconds = options.checkpointMinutes * 60.0;
        request.checkpoint = [&](const SumImage& sum) { writeResult(*checkpointFile, sum); };
    }
    std::unique_ptr<denoise::FeaturePass> features;
    if (drawsFeatures(options, resumed)) {
        features = std::make_unique<denoise::FeaturePass>(options.width, options.height);
    }
    request.features = features.get();
    const RenderOutcome outcome = renderer.render(request, progress);
    // A stopped run has not reached the samples asked for; its picture is
    // written as rendered, its sum kept for --resume.
    const bool denoising = options.denoise && outcome.end != RenderEnd::stopped && outcome.sum.sampleCount > 0;
    double denoiseSeconds = 0.0;
    const SumImage mean = denoising ? denoised(outcome.sum, features->read(), denoiseSeconds) : SumImage{};
    const std::vector<std::string> written =
        writeOutputs(options, checkpointFile, outcome, denoising ? mean : outcome.sum);
    reportRun(options, outcome, resumed.has_value(), written, denoising ? denoiseSeconds : -1.0);
    return outcome.end == RenderEnd::stopped ? reportStop(outcome.sum, written) : 0;
}

int runMerge(const MergeOptions& options)
{
    // Nothing is lost by stopping a merge at once: its inputs stay.
    endAtOnceOnSignal("\nrezuro-still: merge stopped by a signal; " + options.out.string() + " is as it was\n");
    checkWritable(options.out);
    const MergedSum merged = mergeSumFiles(options.inputs, options.allowGaps);
    const SumImage& sum = merged.sum;
    double denoiseSeconds = 0.0;
    if (options.denoise) {
        if (!hasFeatureSums(sum)) {
            throw StillError("cannot --denoise: the merged files have no feature layers");
        }
        offscreen::HiddenGlContext context;
        writeResult(options.out, denoised(sum, featureLayersOf(sum), denoiseSeconds), options.pngBits);
    } else {
        writeResult(options.out, sum, options.pngBits);
    }
    say(options.quiet, "Merged " + std::to_string(options.inputs.size()) + " files, " + std::to_string(sum.width) +
                           "x" + std::to_string(sum.height) + ", " + samplesText(sum) + " into " +
                           options.out.string());
    if (!merged.missing.empty()) {
        say(options.quiet, "Missing samples: " + rangesText(merged.missing));
    }
    if (options.denoise) {
        say(options.quiet, "Denoised in " + secondsText(denoiseSeconds));
    }
    return 0;
}

int runStill(std::span<const std::string_view> args)
{
    CommandLine line;
    try {
        line = parseCommandLine(args);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "rezuro-still: %s\n\n%s", error.what(), usageText().c_str());
        return 2;
    }
    try {
        switch (line.command) {
        case Command::help:
            std::printf("%s", usageText().c_str());
            return 0;
        case Command::merge:
            installStopSignals();
            return runMerge(line.merge);
        case Command::render:
            installStopSignals();
            return runRender(line.render);
        }
    } catch (const std::bad_alloc&) {
        std::fflush(stdout);
        std::fprintf(stderr, "rezuro-still: out of memory\n");
    } catch (const std::exception& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "rezuro-still: %s\n", error.what());
    }
    return 1;
}

} // namespace still
