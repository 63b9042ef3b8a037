// Renders the picture once up to the largest sample count asked for, with the
// feature layers beside it, and at each count asked for prints how close the
// raw and the denoised picture come to a reference (PSNR of the 8-bit
// gamma-encoded picture, whole and in the region of the lettering and the
// tin's label) and what each took. Then the denoiser's cost at 1920x1080.
#include "gpu/accumulation.h"
#include "gpu/renderResources.h"
#include "offscreen/glFailures.h"
#include "offscreen/hiddenGlContext.h"
#include "tools/denoise/denoiser.h"
#include "tools/denoise/featureLayerPass.h"
#include "tools/still/featureChannels.h"
#include "tools/still/imageFiles/exrFile.h"
#include "tools/still/imageFiles/pngFile.h"
#include "tools/still/numberText.h"
#include "tools/still/resultFiles.h"
#include "tools/still/stillRenderer.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// User and system time of all the process's threads so far.
double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct Options {
    std::filesystem::path reference;
    std::set<int> raw{16, 32, 64, 128, 256, 512};
    std::set<int> denoised{4, 8, 16, 32, 64};
    std::optional<std::filesystem::path> pictures;
    bool costOnly = false;
    bool help = false;
    // Sum files to score against the reference instead of rendering.
    std::vector<std::filesystem::path> score;
    // Sum files with their feature layers to denoise and score instead of
    // rendering.
    std::vector<std::filesystem::path> sums;
    // Past the samples of a reference of up to 2048, so that the two share no
    // noise; not much further, as the shaders' random numbers grow poorer
    // with the sample number (from 100001 on the picture is plainly worse).
    int firstSample = 2049;
    // Each denoised count is filtered with each of these.
    std::vector<denoise::FilterSettings> filters{denoise::FilterSettings{}};
    // Below which sample counts the refining radius, its tolerance and the
    // normal power loosen (0: never), and up to which an edge's pixels are
    // fitted at the normal along the edge (0: never), for every filter;
    // unset: the defaults.
    std::optional<std::array<double, 4>> adapt;
};

// steps:normalPower:distanceTolerance:luminanceTolerance[:refineRadius:refineTolerance[:split[:fitRidge
// [:darkChance[:patchStrength]]]]]
denoise::FilterSettings parseFilter(const std::string& text)
{
    denoise::FilterSettings settings;
    char end = 0;
    int split = 0;
    const int read =
        std::sscanf(text.c_str(), "%d:%f:%f:%f:%d:%f:%d:%f:%f:%f%c", &settings.steps, &settings.normalPower,
                    &settings.distanceTolerance, &settings.luminanceTolerance, &settings.refineRadius,
                    &settings.refineTolerance, &split, &settings.fitRidge, &settings.darkChance,
                    &settings.patchStrength, &end);
    if ((read != 4 && read != 6 && read != 7 && read != 8 && read != 9 && read != 10) || settings.steps < 0 ||
        settings.refineRadius < 0 || settings.fitRidge < 0 || settings.darkChance < 0 || settings.patchStrength < 0)
        throw std::runtime_error("--filter takes steps:normalPower:distanceTolerance:luminanceTolerance"
                                 "[:refineRadius:refineTolerance[:split[:fitRidge[:darkChance[:patchStrength]]]]], not " +
                                 text);
    settings.split = split != 0;
    return settings;
}

std::string filterText(const denoise::FilterSettings& settings)
{
    char text[140];
    std::snprintf(text, sizeof text, "%d:%g:%g:%g:%d:%g:%d:%g:%g:%g", settings.steps, settings.normalPower,
                  settings.distanceTolerance, settings.luminanceTolerance, settings.refineRadius,
                  settings.refineTolerance, settings.split ? 1 : 0, settings.fitRidge, settings.darkChance,
                  settings.patchStrength);
    return text;
}

// The whole number `text`, or an error naming what it was given for.
int wholeNumber(const std::string& text, const std::string& what)
{
    if (const auto value = still::parseNumber<int>(text))
        return *value;
    throw std::runtime_error(what + " takes whole numbers, not \"" + text + "\"");
}

std::set<int> parseCounts(const std::string& text)
{
    std::set<int> counts;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty()) {
            const int count = wholeNumber(item, "a list of sample counts");
            if (count < 1)
                throw std::runtime_error("sample counts must be at least 1: " + text);
            counts.insert(count);
        }
    return counts;
}

const char* usage =
    "Usage: rezuro-denoise-benchmark --reference REF.exr [--raw 32,64,...] [--denoised 8,16,...]\n"
    "                                [--first-sample K] [--pictures DIR] [--filter S:N:D:L[:R:T[:G[:F[:K[:P]]]]] ...]\n"
    "       rezuro-denoise-benchmark --reference REF.exr --score RESULT.exr ...\n"
    "       rezuro-denoise-benchmark --reference REF.exr --sums SUM.exr ... [--filter ...]\n"
    "       rezuro-denoise-benchmark --cost-only\n"
    "       rezuro-denoise-benchmark --help\n"
    "  --pictures DIR writes each picture compared as PNG and as a sum file to score again,\n"
    "      crops of the weak places at 16 samples and quality.tsv (PSNR against seconds)\n"
    "  --filter S:N:D:L[:R:T[:G[:F[:K[:P]]]]] filters each denoised count with these wavelet steps,\n"
    "      normal power, distance and luminance tolerances, refining radius (0: none) and\n"
    "      tolerance, the gloss apart (G 1) or not (0), the refining fit's ridge (F 0: a\n"
    "      weighted mean), the chance below which black pixels are taken for black (K 0:\n"
    "      none is) and the patch pass's strength (P 0: none); given again, compares the\n"
    "      settings\n"
    "  --sums denoises sums that rezuro-still wrote with their feature layers (no rendering)\n"
    "  --adapt R:T:N[:E] below these sample counts the refining radius, its tolerance and the\n"
    "      normal power loosen (0: never; default 32:16:32), and up to E an edge's pixels are\n"
    "      fitted at the normal along the edge, less so above (0: never; default 16)\n"
    "  REF.exr: a sum of many samples from rezuro-still (its size is the benchmark's)\n";

Options parseOptions(int argc, char** argv)
{
    Options options;
    bool filterGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::runtime_error(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return options;
        } else if (arg == "--reference")
            options.reference = value();
        else if (arg == "--raw")
            options.raw = parseCounts(value());
        else if (arg == "--denoised")
            options.denoised = parseCounts(value());
        else if (arg == "--first-sample")
            options.firstSample = std::max(1, wholeNumber(value(), arg));
        else if (arg == "--pictures")
            options.pictures = value();
        else if (arg == "--filter") {
            if (!filterGiven)
                options.filters.clear();
            filterGiven = true;
            options.filters.push_back(parseFilter(value()));
        } else if (arg == "--score") {
            while (i + 1 < argc && argv[i + 1][0] != '-')
                options.score.push_back(argv[++i]);
        } else if (arg == "--adapt") {
            double radius = 0, tolerance = 0, normal = 0, edge = denoise::FilterSettings{}.edgeFor;
            const std::string text = value();
            // Three or four numbers and nothing after them: where each count
            // ended, as %n (which the count of fields read leaves out) sets it.
            int afterThree = -1, afterFour = -1;
            const int read = std::sscanf(text.c_str(), "%lf:%lf:%lf%n:%lf%n", &radius, &tolerance, &normal,
                                         &afterThree, &edge, &afterFour);
            const int length = int(text.size());
            if (!(read == 3 && afterThree == length) && !(read == 4 && afterFour == length))
                throw std::runtime_error("--adapt takes radiusFor:toleranceFor:normalFor[:edgeFor]");
            options.adapt = {radius, tolerance, normal, edge};
        } else if (arg == "--sums") {
            while (i + 1 < argc && argv[i + 1][0] != '-')
                options.sums.push_back(argv[++i]);
        } else if (arg == "--cost-only")
            options.costOnly = true;
        else
            throw std::runtime_error("unknown option " + arg);
    }
    if (options.reference.empty() && !options.costOnly)
        throw std::runtime_error("--reference is needed");
    if (options.adapt)
        for (denoise::FilterSettings& filter : options.filters) {
            filter.radiusFor = (*options.adapt)[0];
            filter.toleranceFor = (*options.adapt)[1];
            filter.normalFor = (*options.adapt)[2];
            filter.edgeFor = (*options.adapt)[3];
        }
    return options;
}

// Red, green, blue floats from a buffer read bottom row first, top row first.
Bytes shown(std::vector<float> rgb, int width, int height, std::int64_t count)
{
    still::SumImage image;
    image.width = width;
    image.height = height;
    image.sampleCount = count;
    image.rgb = std::move(rgb);
    return still::displayBytes(image);
}

// Rectangles as fractions of the picture: left, top, right, bottom.
struct Box {
    double left, top, right, bottom;
};
using Region = std::vector<Box>;

const Region whole{{0, 0, 1, 1}};
// The lettering slab, and the tin with its label, found by looking at the
// picture.
const Region letteringAndLabel{{0.03, 0.15, 0.72, 0.45}, {0.40, 0.45, 0.74, 0.87}};

double psnr(const Bytes& a, const Bytes& b, int width, int height, const Region& region)
{
    double squares = 0;
    std::size_t values = 0;
    for (const Box& box : region) {
        const int x0 = int(box.left * width), x1 = int(box.right * width);
        const int y0 = int(box.top * height), y1 = int(box.bottom * height);
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                for (int k = 0; k < 3; ++k) {
                    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3 + k;
                    const double d = double(a[i]) - double(b[i]);
                    squares += d * d;
                    ++values;
                }
    }
    if (squares == 0)
        return INFINITY;
    return 10 * std::log10(255.0 * 255.0 * double(values) / squares);
}

void writePng(const std::filesystem::path& file, const Bytes& rgb, int width, int height)
{
    still::writePng(file, width, height, std::span<const std::uint8_t>(rgb));
}

// The picture as PNG, and its sum (of `count` samples) to score again later.
void keep(const std::filesystem::path& stem, const std::vector<float>& sum, std::int64_t count, const Bytes& picture,
          int width, int height)
{
    writePng(stem.string() + ".png", picture, width, height);
    still::SumImage image;
    image.width = width;
    image.height = height;
    image.firstSample = 1;
    image.lastSample = count;
    image.sampleCount = count;
    image.rgb = sum;
    still::writeResult(stem.string() + ".exr", image);
}

// Pictures beside each other, left to right.
Bytes sideBySide(const std::vector<const Bytes*>& pictures, int width, int height)
{
    const std::size_t row = static_cast<std::size_t>(width) * 3;
    Bytes out;
    out.reserve(row * pictures.size() * height);
    for (int y = 0; y < height; ++y)
        for (const Bytes* picture : pictures)
            out.insert(out.end(), picture->begin() + y * row, picture->begin() + (y + 1) * row);
    return out;
}

// Places where the filter is weakest, as fractions of the picture like the
// regions: the smoke above the pipe, the mirror part of the lettering, the
// small glossy box.
struct Crop {
    const char* name;
    Box box;
};
const Crop crops[] = {
    {"smoke", {0.28, 0.22, 0.50, 0.56}},
    {"lettering", {0.04, 0.16, 0.40, 0.44}},
    {"box", {0.72, 0.62, 0.94, 0.90}},
};

// The box of each picture, enlarged `scale` times, side by side with a
// white gap; its width in *outWidth, height in *outHeight.
Bytes cropsSideBySide(const std::vector<const Bytes*>& pictures, int width, int height, const Box& box, int scale,
                      int* outWidth, int* outHeight)
{
    const int x0 = int(box.left * width), x1 = int(box.right * width);
    const int y0 = int(box.top * height), y1 = int(box.bottom * height);
    const int gap = 4;
    const int w = (x1 - x0) * scale, h = (y1 - y0) * scale;
    *outWidth = int(pictures.size()) * (w + gap) - gap;
    *outHeight = h;
    Bytes out(std::size_t(*outWidth) * h * 3, 255);
    for (std::size_t k = 0; k < pictures.size(); ++k)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    out[(std::size_t(y) * *outWidth + k * (w + gap) + x) * 3 + c] =
                        (*pictures[k])[(std::size_t(y0 + y / scale) * width + x0 + x / scale) * 3 + c];
    return out;
}

// The complete sum, red, green, blue per pixel, the top row first.
std::vector<float> readSum(int width, int height)
{
    std::vector<float> rgb(static_cast<std::size_t>(width) * height * 3);
    readCompleteSum(rgb.data());
    return rgb;
}

void printCost(denoise::Denoiser& denoiser, const denoise::FilterSettings& settings)
{
    const int width = 1920, height = 1080;
    const std::size_t pixels = std::size_t(width) * height;
    std::mt19937 random(1);
    std::uniform_real_distribution<float> unit(0, 1);
    denoise::FeatureLayers layers{width, height, {}, {}, {}, {}, {}, {}};
    std::vector<float> colour(pixels * 3);
    for (float& v : colour)
        v = 4 * unit(random);
    for (auto* layer : {&layers.albedo, &layers.normal, &layers.moment, &layers.gloss, &layers.mixture, &layers.lit}) {
        layer->resize(pixels * 4);
        for (float& v : *layer)
            v = 4 * unit(random);
    }
    // The passes cost about the same for every picture (these random layers
    // make every pixel an edge's, the dearest case), but the refining window
    // widens for fewer samples: timed at 16, the goal's count.
    const double samples = 16;
    denoiser.denoise(colour, layers, samples, settings); // the driver's first-draw compile
    // One run's time wanders by a tenth with whatever else the host does:
    // the median of five, with the fastest and slowest beside it.
    constexpr int runs = 5;
    std::vector<double> wall, cpu;
    for (int run = 0; run < runs; ++run) {
        const auto start = Clock::now();
        const double cpuStart = processCpuSeconds();
        denoiser.denoise(colour, layers, samples, settings);
        wall.push_back(since(start));
        cpu.push_back(processCpuSeconds() - cpuStart);
    }
    std::sort(wall.begin(), wall.end());
    std::sort(cpu.begin(), cpu.end());
    // On a shared machine the wall clock follows the load; the CPU time
    // (every thread of the driver's) does not.
    std::printf("Denoising 1920x1080 at 16 samples (upload, passes, read-back): %.2f s (median of %d, %.2f-%.2f), "
                "%.2f s of CPU\n",
                wall[runs / 2], runs, wall.front(), wall.back(), cpu[runs / 2]);
}

int run(const Options& options)
{
    offscreen::HiddenGlContext context;
    if (options.costOnly) {
        initResourcesSized(1, 1);
        denoise::Denoiser denoiser;
        printCost(denoiser, options.filters.front());
        return 0;
    }
    const still::SumImage reference = still::readSumExr(options.reference);
    const int width = reference.width, height = reference.height;
    const Bytes referenceShown = still::displayBytes(reference);
    if (!options.sums.empty()) {
        denoise::Denoiser denoiser;
        if (options.pictures) {
            std::filesystem::create_directories(*options.pictures);
            writePng(*options.pictures / "reference.png", referenceShown, width, height);
        }
        for (const auto& file : options.sums) {
            const still::SumImage sum = still::readSumExr(file);
            if (sum.width != width || sum.height != height)
                throw std::runtime_error(file.string() + " is not the reference's size");
            if (!still::hasFeatureChannels(sum))
                throw std::runtime_error(file.string() + " lacks the feature layers");
            const denoise::FeatureLayers layers = still::featureLayersOf(sum);
            for (const denoise::FilterSettings& filter : options.filters) {
                const std::vector<float> mean = denoiser.denoise(sum.rgb, layers, double(sum.sampleCount), filter);
                const Bytes picture = shown(mean, width, height, 1);
                std::printf("%-14s %5lld %8.2f dB %9.2f dB  filter %s\n", file.filename().string().c_str(),
                            (long long)sum.sampleCount, psnr(picture, referenceShown, width, height, whole),
                            psnr(picture, referenceShown, width, height, letteringAndLabel),
                            filterText(filter).c_str());
                if (options.pictures)
                    writePng(*options.pictures / (file.stem().string() + "-denoised.png"), picture, width, height);
            }
        }
        return 0;
    }
    if (!options.score.empty()) {
        for (const auto& file : options.score) {
            const still::SumImage result = still::readSumExr(file);
            if (result.width != width || result.height != height)
                throw std::runtime_error(file.string() + " is not the reference's size");
            const Bytes picture = still::displayBytes(result);
            std::printf("%-30s %8.2f dB %9.2f dB\n", file.filename().string().c_str(),
                        psnr(picture, referenceShown, width, height, whole),
                        psnr(picture, referenceShown, width, height, letteringAndLabel));
        }
        return 0;
    }

    still::StillRenderer renderer(width, height, true);
    denoise::FeatureLayerPass features;
    denoise::Denoiser denoiser;
    glViewport(0, 0, width, height);
    clearAccumulation();

    const int lastDenoised = options.denoised.empty() ? 0 : *options.denoised.rbegin();
    const int last = std::max(options.raw.empty() ? 0 : *options.raw.rbegin(), lastDenoised);
    std::printf("%dx%d, samples from number %d on, against %s (samples %lld-%lld, %lld)\n", width, height,
                options.firstSample, options.reference.string().c_str(), (long long)reference.firstSample,
                (long long)reference.lastSample, (long long)reference.sampleCount);
    std::printf("%-9s %7s %11s %12s %9s\n", "picture", "samples", "PSNR whole", "PSNR region", "seconds");
    std::fflush(stdout);

    if (options.pictures) {
        std::filesystem::create_directories(*options.pictures);
        writePng(*options.pictures / "reference.png", referenceShown, width, height);
    }
    double traceSeconds = 0, featureSeconds = 0, traceAtLastDenoised = 0;
    std::vector<std::pair<std::string, Bytes>> kept;
    // kind, samples, seconds, PSNR whole, PSNR region: the plot's points.
    std::string curve = "# kind samples seconds whole region\n";
    const auto point = [&](const char* kind, int samples, double seconds, double whole, double region) {
        char line[160];
        std::snprintf(line, sizeof line, "%s %d %.2f %.3f %.3f\n", kind, samples, seconds, whole, region);
        curve += line;
    };
    for (int sample = 1; sample <= last; ++sample) {
        // Numbered from the first sample asked for, seeded by its number.
        const float number = float(options.firstSample - 1 + sample);
        auto start = Clock::now();
        drawSample(number);
        glFinish();
        traceSeconds += since(start);
        if (sample == lastDenoised)
            traceAtLastDenoised = traceSeconds;
        if (sample <= lastDenoised) {
            start = Clock::now();
            features.draw(number);
            glFinish();
            featureSeconds += since(start);
        }
        completeSample();

        const bool raw = options.raw.count(sample) > 0, denoised = options.denoised.count(sample) > 0;
        if (!raw && !denoised)
            continue;
        const std::vector<float> sum = readSum(width, height);
        if (raw) {
            const Bytes picture = shown(sum, width, height, sample);
            const double wholeDb = psnr(picture, referenceShown, width, height, whole);
            const double regionDb = psnr(picture, referenceShown, width, height, letteringAndLabel);
            std::printf("%-9s %7d %8.2f dB %9.2f dB %9.1f\n", "raw", sample, wholeDb, regionDb, traceSeconds);
            point("raw", sample, traceSeconds, wholeDb, regionDb);
            if (options.pictures)
                keep(*options.pictures / ("raw-" + std::to_string(sample)), sum, sample, picture, width, height);
            kept.emplace_back("raw-" + std::to_string(sample), picture);
        }
        for (std::size_t f = 0; denoised && f < options.filters.size(); ++f) {
            start = Clock::now();
            const denoise::FeatureLayers layers = features.read();
            const std::vector<float> mean = denoiser.denoise(sum, layers, sample, options.filters[f]);
            const double denoiseSeconds = since(start);
            const Bytes picture = shown(mean, width, height, 1);
            const double wholeDb = psnr(picture, referenceShown, width, height, whole);
            const double regionDb = psnr(picture, referenceShown, width, height, letteringAndLabel);
            const double seconds = traceSeconds + featureSeconds + denoiseSeconds;
            std::printf("%-9s %7d %8.2f dB %9.2f dB %9.1f  (paths %.1f + layers %.1f + filter %.2f)%s\n",
                        "denoised", sample, wholeDb, regionDb, seconds, traceSeconds, featureSeconds,
                        denoiseSeconds,
                        options.filters.size() > 1 ? ("  filter " + filterText(options.filters[f])).c_str() : "");
            if (f > 0)
                continue;
            point("denoised", sample, seconds, wholeDb, regionDb);
            if (options.pictures) {
                // The sum with its layers, to denoise again with --sums.
                still::SumImage image;
                image.width = width;
                image.height = height;
                image.firstSample = options.firstSample;
                image.lastSample = options.firstSample + sample - 1;
                image.sampleCount = sample;
                image.rgb = sum;
                image.layers = still::featureChannelsOf(layers);
                still::writeResult(*options.pictures / ("sum-" + std::to_string(sample) + ".exr"), image);
            }
            if (options.pictures)
                keep(*options.pictures / ("denoised-" + std::to_string(sample)), mean, 1, picture, width, height);
            kept.emplace_back("denoised-" + std::to_string(sample), picture);
        }
        std::fflush(stdout);
    }
    if (lastDenoised > 0)
        std::printf("Layers per sample: %.3f s, %.0f %% of a sample's paths (%.3f s)\n", featureSeconds / lastDenoised,
                    100 * featureSeconds / std::max(1e-9, traceAtLastDenoised), traceAtLastDenoised / lastDenoised);
    if (options.pictures) {
        const auto find = [&](const std::string& name) -> const Bytes* {
            for (const auto& [n, picture] : kept)
                if (n == name)
                    return &picture;
            return nullptr;
        };
        // The goal's comparison: raw 256, denoised 16, the reference; and
        // the weak places at 16 samples, raw and denoised, beside raw 256
        // and the reference.
        const Bytes* raw16 = find("raw-16");
        const Bytes* raw256 = find("raw-256");
        const Bytes* denoised16 = find("denoised-16");
        if (raw256 && denoised16)
            writePng(*options.pictures / "raw256-denoised16-reference.png",
                     sideBySide({raw256, denoised16, &referenceShown}, width, height), width * 3, height);
        if (raw16 && raw256 && denoised16)
            for (const Crop& crop : crops) {
                int w = 0, h = 0;
                const Bytes picture = cropsSideBySide({raw16, denoised16, raw256, &referenceShown}, width, height,
                                                      crop.box, 3, &w, &h);
                writePng(*options.pictures / (std::string(crop.name) + "-16.png"), picture, w, h);
            }
        std::ofstream(*options.pictures / "quality.tsv") << curve;
    }
    printCost(denoiser, options.filters.front());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    offscreen::failOnMissingGlFunctions();
    Options options;
    try {
        options = parseOptions(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "rezuro-denoise-benchmark: %s\n%s", error.what(), usage);
        return 2;
    }
    if (options.help) {
        std::fputs(usage, stdout);
        return 0;
    }
    try {
        return run(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "rezuro-denoise-benchmark: %s\n", error.what());
        return 1;
    }
}
