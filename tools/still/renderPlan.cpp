#include "tools/still/renderPlan.h"

#include "tools/still/errors.h"
#include "tools/still/featureChannels.h"
#include "tools/still/imageFiles/exrFile.h"
#include "tools/still/imageFiles/pngFile.h"
#include "tools/still/resultFiles.h"

#include <string>
#include <system_error>

namespace still {
namespace {

std::string sizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

std::string rangeText(std::int64_t first, std::int64_t last)
{
    return std::to_string(first) + "-" + std::to_string(last);
}

bool isThere(const std::filesystem::path& file)
{
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(file, ignored));
}

// A file to resume that is not there. A PNG render's partial sum is removed
// when the render finishes, so its absence usually means just that.
[[noreturn]] void noFileToResume(const std::filesystem::path& file)
{
    std::string why = "cannot resume " + file.string() + ": there is no such file";
    const std::string name = file.filename().string();
    const std::string partial = ".partial.exr";
    if (name.size() > partial.size() && name.ends_with(partial)) {
        const std::filesystem::path png =
            file.parent_path() / (name.substr(0, name.size() - partial.size()) + ".png");
        why += isThere(png) ? "; " + png.string() + " is there: its render finished (a finished render removes "
                                                    "its partial sum), nothing is left to resume"
                            : "; the render of " + png.string() +
                                  " finished (which removes its partial sum) or never started";
    }
    throw StillError(why);
}

// Takes the size and the first sample from the file to resume; what the
// command line gave must agree with it.
void takeResumed(const RenderOptions& options, RenderPlan& plan)
{
    const std::filesystem::path& file = *options.resume;
    if (!isThere(file)) {
        noFileToResume(file);
    }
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
    if (!sum.layers.empty() && !hasFeatureChannels(sum)) {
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
    // The file's own run says how far it goes; going further is asked for
    // with --samples, and said.
    if (sum.askedLastSample > 0) {
        if (!options.samplesGiven) {
            plan.samples = sum.askedLastSample - sum.firstSample + 1;
        } else if (plan.lastSample() > sum.askedLastSample) {
            plan.extendsAskedLast = sum.askedLastSample;
        }
    }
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

// Why the sum in file is not one this render can go on from, or "". Two sums
// hold the same samples only when all of these agree: the size, the first
// sample and the range asked for (together they fix every sample's seed), the
// layers drawn beside them, and the program that drew them (its version and
// commit fix the scene and the shaders).
std::string mismatchOf(const SumHeader& sum, const RenderPlan& plan, const std::vector<std::string>& layers)
{
    if (sum.width != plan.width || sum.height != plan.height) {
        return "it is " + sizeText(sum.width, sum.height) + ", this render " + sizeText(plan.width, plan.height);
    }
    if (sum.sampleCount != sum.lastSample - sum.firstSample + 1) {
        return "it lacks some of samples " + rangeText(sum.firstSample, sum.lastSample) + " (a merge with gaps)";
    }
    if (sum.askedLastSample == 0) {
        return "it does not record the samples its run was asked for (an older rezuro-still wrote it)";
    }
    if (sum.askedFirstSample != plan.firstSample || sum.askedLastSample != plan.lastSample() ||
        sum.firstSample != plan.firstSample) {
        return "its run was asked for samples " + rangeText(sum.askedFirstSample, sum.askedLastSample) +
               " and it holds " + rangeText(sum.firstSample, sum.lastSample) + ", this render is asked for " +
               rangeText(plan.firstSample, plan.lastSample());
    }
    // A part written with an earlier set of feature layers goes on with it.
    const bool earlierLayers = layers == featureChannelNames() && featureSetOf(sum.layers).has_value();
    if (sum.layers != layers && !earlierLayers) {
        const auto named = [](const std::vector<std::string>& names) {
            return names.empty() ? std::string("no feature layers") : std::string("the feature layers");
        };
        return "it has " + named(sum.layers) + ", this render draws " + named(layers) +
               " (--no-layers, --denoise)";
    }
    if (sum.version != sumWriterVersion()) {
        return "it was rendered by " + (sum.version.empty() ? std::string("an unknown version") : sum.version) +
               ", this is " + sumWriterVersion();
    }
    return "";
}

// The value of key in a PNG's text, or "".
std::string textOf(const PngHeader& png, const std::string& key)
{
    for (const PngText& text : png.text) {
        if (text.key == key) {
            return text.text;
        }
    }
    return "";
}

// What marks a preview's text: the picture so far, never a finished one.
const PngText previewMark{"rezuroPreview", "yes"};

// --continue with a PNG --out and no partial sum beside it: a finished render
// leaves just that, and its picture says which render it is. A preview of this
// render (a run killed before its first checkpoint leaves one) holds nothing
// to go on from: the render starts afresh. Anything else there is refused.
void takeFinishedPicture(RenderPlan& plan)
{
    const std::string name = plan.out->string();
    const std::string kept = "; it is left as it is (choose another --out, or remove it to render afresh)";
    PngHeader png;
    try {
        png = readPngHeader(*plan.out);
    } catch (const ImageFileError& error) {
        throw MismatchError("cannot --continue into " + name + ": " + error.what() + kept);
    }
    const bool preview = textOf(png, previewMark.key) == previewMark.text;
    // What this render's finished picture says of itself; a preview shows
    // fewer samples of the same render.
    SumImage finished;
    finished.firstSample = plan.firstSample;
    finished.lastSample = plan.lastSample();
    finished.sampleCount = plan.samples;
    std::string mismatch;
    if (textOf(png, "rezuroVersion").empty()) {
        mismatch = "it does not say which render it shows (not a picture of rezuro-still's, or of an older one)";
    } else if (png.width != plan.width || png.height != plan.height) {
        mismatch = "it is " + sizeText(png.width, png.height) + ", this render " + sizeText(plan.width, plan.height);
    } else if (png.bits != plan.pngBits) {
        mismatch = "it has " + std::to_string(png.bits) + " bits a channel, this render " +
                   std::to_string(plan.pngBits) + " (--png-depth)";
    } else {
        for (const PngText& text : pictureText(plan, finished)) {
            if (preview && (text.key == "rezuroSampleRange" || text.key == "rezuroSampleCount")) {
                continue;
            }
            const std::string held = textOf(png, text.key);
            if (held == text.text) {
                continue;
            }
            mismatch = preview ? "it is a preview of another render: its " + text.key + " is \"" + held +
                                     "\", this render's pictures have \"" + text.text + "\""
                               : "its " + text.key + " is \"" + held + "\", this render's finished picture has \"" +
                                     text.text + "\" (without " + partialSumFileFor(*plan.out).string() +
                                     " beside it, nothing can be continued)";
            break;
        }
    }
    if (!mismatch.empty()) {
        throw MismatchError("cannot --continue into " + name + ": " + mismatch + kept);
    }
    if (preview) {
        plan.replacedPreviewRange = textOf(png, "rezuroSampleRange");
        return;
    }
    plan.finishedPicture = true;
}

// --continue: goes on from the sum an earlier run of this same render kept
// in the checkpoint file; no file there starts afresh. Anything else there is
// refused and left as it is.
void takeContinued(const RenderOptions& options, RenderPlan& plan)
{
    const std::filesystem::path& file = *plan.checkpointFile;
    const std::string refused = "cannot --continue from " + file.string() + ": ";
    const std::string kept = "; it is left as it is (choose another --out, or remove it to render afresh)";
    if (!isThere(file)) {
        if (file != *plan.out && isThere(*plan.out)) {
            takeFinishedPicture(plan);
        }
        return;
    }
    const std::vector<std::string> layers = drawsFeatures(options, plan) ? featureChannelNames()
                                                                          : std::vector<std::string>{};
    try {
        const std::string mismatch = mismatchOf(readSumHeader(file), plan, layers);
        if (!mismatch.empty()) {
            throw MismatchError(refused + mismatch + kept);
        }
        plan.resumed = readSumExr(file);
    } catch (const ImageFileError& error) {
        throw MismatchError(refused + error.what() + kept);
    }
    plan.resumedFile = file;
    plan.continued = true;
}

// A resumed file keeps what it holds unless another file is asked for:
// --no-layers must not rewrite it in place without its feature layers.
void checkLayersKept(const RenderOptions& options, const RenderPlan& plan)
{
    if (!options.resume || !plan.resumed || plan.resumed->layers.empty() || plan.features || !plan.checkpointFile) {
        return;
    }
    std::error_code error;
    if (std::filesystem::equivalent(*plan.checkpointFile, *options.resume, error)) {
        throw UsageError("--no-layers would rewrite " + options.resume->string() +
                         " without the feature layers it holds; resume it without --no-layers, or give "
                         "--out NEW.exr for a sum without them");
    }
}

// A render is never lost for want of --out: it goes to rezuro.png in the
// current folder, or the first of rezuro-2.png, rezuro-3.png... that is not
// there, nor its partial sum (a stopped render's, which this one would
// overwrite).
std::filesystem::path defaultOutFile()
{
    constexpr int most = 9999;
    for (int n = 1; n <= most; ++n) {
        const std::filesystem::path png = n == 1 ? "rezuro.png" : "rezuro-" + std::to_string(n) + ".png";
        if (!isThere(png) && !isThere(partialSumFileFor(png))) {
            return png;
        }
    }
    throw UsageError("no --out given, and rezuro.png to rezuro-" + std::to_string(most) +
                     ".png are all taken: give --out FILE (or --no-out)");
}

} // namespace

SumImage withAskedRange(SumImage sum, const RenderPlan& plan)
{
    sum.askedFirstSample = plan.firstSample;
    sum.askedLastSample = std::max(plan.askedLastSample(), sum.lastSample);
    return sum;
}

std::vector<PngText> pictureText(const RenderPlan& plan, const SumImage& sum)
{
    return {
        {"rezuroSampleRange", rangeText(sum.firstSample, sum.lastSample)},
        {"rezuroSampleCount", std::to_string(sum.sampleCount)},
        {"rezuroAskedSampleRange", rangeText(plan.firstSample, std::max(plan.askedLastSample(), sum.lastSample))},
        {"rezuroDenoised", plan.denoise ? "yes" : "no"},
        {"rezuroVersion", sumWriterVersion()},
    };
}

std::vector<PngText> previewText(const RenderPlan& plan, const SumImage& sum)
{
    std::vector<PngText> text = pictureText(plan, sum);
    text.push_back(previewMark);
    return text;
}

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
    plan.rawOut = options.rawOut;
    plan.dumpTextures = options.dumpTextures;
    plan.quiet = options.quiet;
    plan.progress = options.progress;
    plan.statsFile = options.stats;
    if (options.resume) {
        takeResumed(options, plan);
    }
    checkSampleRange(plan);
    if (!plan.out && !options.noOut && !plan.dumpTextures) {
        plan.out = defaultOutFile();
        plan.outByDefault = true;
    }
    if (plan.out) {
        plan.checkpointFile = fileKindOf(*plan.out) == FileKind::exr ? *plan.out : partialSumFileFor(*plan.out);
        plan.checkpointSeconds = options.checkpointMinutes * 60.0;
    }
    if (options.continueFromOut) {
        takeContinued(options, plan);
    }
    plan.features = drawsFeatures(options, plan);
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
