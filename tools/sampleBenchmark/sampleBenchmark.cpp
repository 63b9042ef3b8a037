// What one sample of the path tracer costs, for the path tracer as it is and
// for the texts it had before each of its exact speed-ups, measured side by
// side in one run so that the figures share the machine's load:
//   - start-up by phase: GL context, painting, the distance transform, and
//     per variant the compile and the first draw (Mesa compiles the shader
//     for the GPU only when it first draws with it);
//   - paths per second at 384 x 216 (best of a few rounds, variants taking
//     turns), with a check that every float of each variant's sum is the
//     same as the first variant's;
//   - the time of one 1920 x 1080 sample.
// Beside the wall-clock figures stand the process's CPU seconds (all of
// llvmpipe's threads): on a machine shared with other work they follow the
// work done far more closely than the wall clock does.
//
//   rezuro-sample-benchmark [--rounds N] [--samples N] [--no-full-size]
#include <windows.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include "gpu/accumulation.h"
#include "gpu/renderResources.h"
#include "gpu/shaderProgram.h"
#include "offscreen/glFailures.h"
#include "offscreen/hiddenGlContext.h"
#include "shaders/reference/shaderVariant.h"
#include "shaders/shaderSources.h"
#include "textures/labelTexture.h"
#include "textures/letteringTexture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

template <typename F> double timed(F&& work)
{
    const auto start = Clock::now();
    work();
    return secondsSince(start);
}

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Wall-clock and CPU seconds of one piece of work.
struct Cost {
    double wall = 1e30, cpu = 1e30;
};

template <typename F> Cost costOf(F&& work)
{
    const double cpuStart = processCpuSeconds();
    const double wall = timed(work);
    return {wall, processCpuSeconds() - cpuStart};
}

Cost cheaper(Cost a, Cost b)
{
    return {std::min(a.wall, b.wall), std::min(a.cpu, b.cpu)};
}

struct Options {
    int rounds = 3;
    int samples = 4;
    bool fullSize = true;
    bool help = false;
};

const char* usage = "usage: rezuro-sample-benchmark [--rounds N] [--samples N] [--no-full-size]\n";

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return true;
        } else if (arg == "--no-full-size")
            options.fullSize = false;
        else if ((arg == "--rounds" || arg == "--samples") && i + 1 < argc) {
            const int value = std::atoi(argv[++i]);
            if (value < 1 || value > 1000) {
                std::fprintf(stderr, "%s takes a count from 1 to 1000\n", arg.c_str());
                return false;
            }
            (arg == "--rounds" ? options.rounds : options.samples) = value;
        } else {
            std::fputs(usage, stderr);
            return false;
        }
    }
    return true;
}

// A path tracer text: the earliest first, each later one with one more of
// the speed-ups, the last the program's own.
struct Variant {
    std::string name;
    std::string source;
    GLuint program = 0;
    Cost compile, firstDraw;
    Cost bestSmall, fullSize;
    std::vector<float> smallSum;
};

std::vector<Variant> variants()
{
    const std::string now = pathTracerSource;
    const std::string smokeBounded = shaderVariant::withFunction(now, marchRecomputingMaterialSource);
    std::vector<Variant> list(3);
    list[0].name = "earlier";
    list[0].source = shaderVariant::withFunction(smokeBounded, smokeFullMarchSource);
    list[1].name = "+ smoke bounded";
    list[1].source = smokeBounded;
    list[2].name = "+ material reused (now)";
    list[2].source = now;
    return list;
}

// buildProgram prints the driver's log (the same warnings for every variant);
// the table is what this program shows, so the log goes to /dev/null.
template <typename F> void quietly(F&& work)
{
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        close(null);
    }
    work();
    std::fflush(stdout);
    if (saved >= 0) {
        dup2(saved, STDOUT_FILENO);
        close(saved);
    }
}

// Gives both accumulation buffers the size width x height, cleared to zero.
void resizeSums(int width, int height)
{
    allocateAccumulationBuffers(width, height);
    clearAccumulation();
    glViewport(0, 0, width, height);
}

// `samples` samples of the whole target with the variant's program; returns
// the seconds they took, the GPU's work included.
Cost render(const Variant& variant, int samples)
{
    replacePathTracerProgram(variant.program);
    glFinish();
    return costOf([&] {
        for (int i = 1; i <= samples; ++i) {
            drawSample(static_cast<float>(i));
            completeSample();
        }
        glFinish();
    });
}

std::vector<float> readSum()
{
    std::vector<float> sum(std::size_t(accumulation.width) * accumulation.height * 3);
    readCompleteSum(sum.data());
    return sum;
}

std::size_t differingFloats(const std::vector<float>& a, const std::vector<float>& b)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        count += std::memcmp(&a[i], &b[i], sizeof(float)) != 0;
    return count;
}

} // namespace

static int measure(const Options& options)
{
    // Compile times mean nothing when the driver's cache answers.
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    constexpr int smallWidth = 384, smallHeight = 216, fullWidth = 1920, fullHeight = 1080;

    std::printf("Start-up%38s %12s %12s\n", "", "wall", "CPU");
    auto phase = [](const char* what, Cost cost) {
        std::printf("  %-44s %9.1f ms %9.1f ms\n", what, cost.wall * 1e3, cost.cpu * 1e3);
        std::fflush(stdout);
    };
    std::optional<offscreen::HiddenGlContext> context;
    std::string noContext;
    const Cost contextCost = costOf([&] {
        try {
            context.emplace(smallWidth, smallHeight);
        } catch (const std::exception& error) {
            noContext = error.what();
        }
    });
    if (!context) {
        std::fprintf(stderr, "rezuro-sample-benchmark: %s\n", noContext.c_str());
        return 1;
    }
    phase("GL context", contextCost);
    phase("label painting", costOf([] { paintLabelTexture(); }));
    void* lettering = nullptr;
    phase("lettering painting, transform included", costOf([&] { lettering = paintLetteringTexture(); }));
    // The transform reads only which first bytes are 0 and writes 0 just
    // there, so running it again on its output repeats the same work.
    phase("  of which the distance transform", costOf([&] { distanceField(lettering); }));

    // The frame pipeline's textures and framebuffer, made once.
    std::vector<Variant> all = variants();
    quietly([] { initResourcesSized(smallWidth, smallHeight); });
    for (Variant& variant : all) {
        variant.compile = costOf([&] {
            quietly([&] {
                const char* text = variant.source.c_str();
                variant.program = buildProgram(&text);
            });
            glFinish();
        });
        resizeSums(smallWidth, smallHeight);
        glEnable(GL_SCISSOR_TEST);
        glScissor(0, 0, 1, 1);
        variant.firstDraw = render(variant, 1);
        glDisable(GL_SCISSOR_TEST);
    }
    for (const Variant& variant : all) {
        phase(("shader compile, " + variant.name).c_str(), variant.compile);
        phase("  first draw (the driver's compile)", variant.firstDraw);
    }

    const double smallPaths = double(smallWidth) * smallHeight * options.samples;
    for (int round = 0; round < options.rounds; ++round)
        for (Variant& variant : all) {
            resizeSums(smallWidth, smallHeight);
            variant.bestSmall = cheaper(variant.bestSmall, render(variant, options.samples));
            if (round == 0)
                variant.smallSum = readSum();
        }
    if (options.fullSize)
        for (Variant& variant : all) {
            resizeSums(fullWidth, fullHeight);
            variant.fullSize = render(variant, 1);
        }

    std::printf("\nSamples (%dx%d: %d samples, best of %d rounds; %dx%d: one sample)\n", smallWidth, smallHeight,
                options.samples, options.rounds, fullWidth, fullHeight);
    std::printf("  %-24s %10s %7s %12s %7s %11s %11s  %s\n", "variant", "paths/s", "speed", "paths/CPU-s", "speed",
                "1920x1080", "CPU", "sum against the first");
    bool identical = true;
    const Cost first = all.front().bestSmall;
    for (const Variant& variant : all) {
        const std::size_t differing = differingFloats(variant.smallSum, all.front().smallSum);
        identical = identical && differing == 0;
        char wall[32] = "-", cpu[32] = "-";
        if (options.fullSize) {
            std::snprintf(wall, sizeof wall, "%.2f s", variant.fullSize.wall);
            std::snprintf(cpu, sizeof cpu, "%.2f s", variant.fullSize.cpu);
        }
        const Cost best = variant.bestSmall;
        std::printf("  %-24s %10.0f %6.2fx %12.0f %6.2fx %11s %11s  %s\n", variant.name.c_str(), smallPaths / best.wall,
                    first.wall / best.wall, smallPaths / best.cpu, first.cpu / best.cpu, wall, cpu,
                    differing == 0 ? "identical" : (std::to_string(differing) + " floats differ").c_str());
    }
    return identical ? 0 : 1;
}

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options))
        return 2;
    if (options.help) {
        std::fputs(usage, stdout);
        return 0;
    }
    // A GL function the driver lacks, or a context that cannot be made, ends
    // the run with a message.
    offscreen::failOnMissingGlFunctions();
    try {
        return measure(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "rezuro-sample-benchmark: %s\n", error.what());
        return 1;
    }
}
