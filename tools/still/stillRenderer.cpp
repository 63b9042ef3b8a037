#include "tools/still/stillRenderer.h"

#include "gpu/accumulation.h"
#include "gpu/glFunctionLookup.h"
#include "gpu/renderResources.h"
#include "offscreen/glFailures.h"
#include "offscreen/glLogs.h"
#include "tools/denoise/featureLayerPass.h"
#include "tools/still/atomicFile.h"
#include "tools/still/errors.h"
#include "tools/still/featureChannels.h"
#include "tools/still/imageFiles/pngFile.h"
#include "tools/still/stdoutSilencer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace still {
namespace {

// Tiles are whole bands of this many rows: GPUs shade pixels in 2x2 quads and
// llvmpipe in 4x4 blocks, so a thinner tile pays for lanes it throws away.
constexpr int rowGranule = 16;

std::string hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

std::string sizeText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

void checkSizeFits(int width, int height)
{
    GLint textureMost = 0;
    GLint viewportMost[2] = {0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &textureMost);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewportMost);
    if (width > textureMost || height > textureMost) {
        throw StillError(sizeText(width, height) + " is beyond this OpenGL driver's GL_MAX_TEXTURE_SIZE of " +
                         std::to_string(textureMost));
    }
    if (width > viewportMost[0] || height > viewportMost[1]) {
        throw StillError(sizeText(width, height) + " is beyond this OpenGL driver's GL_MAX_VIEWPORT_DIMS of " +
                         sizeText(viewportMost[0], viewportMost[1]));
    }
}

// Two float sums of four channels per pixel.
void checkBuffersMade(int width, int height)
{
    const GLenum error = glGetError();
    if (error == GL_OUT_OF_MEMORY) {
        while (glGetError() != GL_NO_ERROR) {
        }
        const double mebibytes = 2.0 * 16.0 * width * static_cast<double>(height) / (1024.0 * 1024.0);
        throw StillError("not enough memory for " + sizeText(width, height) + ": the two float buffers take " +
                         std::to_string(static_cast<long long>(mebibytes)) + " MiB (GL_OUT_OF_MEMORY)");
    }
    if (error != GL_NO_ERROR) {
        while (glGetError() != GL_NO_ERROR) {
        }
        throw StillError("OpenGL reported " + offscreen::glErrorName(error) + " while making the buffers");
    }
}

std::string withoutTrailingSpace(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text;
}

// The program's builder reports compile logs but never checks the outcome.
void checkProgram(GLuint program, const char* what)
{
    if (program == 0) {
        throw StillError(std::string("the ") + what + " program was not created");
    }
    GLint linked = 0;
    GL_ENTRY(PFNGLGETPROGRAMIVPROC, glGetProgramiv)(program, GL_LINK_STATUS, &linked);
    if (linked) {
        return;
    }
    std::string message = std::string("the ") + what + " shader does not build";
    GLuint shaders[4] = {};
    GLsizei count = 0;
    GL_ENTRY(PFNGLGETATTACHEDSHADERSPROC, glGetAttachedShaders)(program, 4, &count, shaders);
    for (int i = 0; i < count; ++i) {
        GLint compiled = 0;
        GL_ENTRY(PFNGLGETSHADERIVPROC, glGetShaderiv)(shaders[i], GL_COMPILE_STATUS, &compiled);
        if (!compiled) {
            message += "\ncompile log:\n" + withoutTrailingSpace(offscreen::shaderLog(shaders[i]));
        }
    }
    const std::string linkLog = withoutTrailingSpace(offscreen::programLog(program));
    if (!linkLog.empty()) {
        message += "\nlink log:\n" + linkLog;
    }
    throw StillError(message);
}

void checkFloatTarget()
{
    const GLenum status = accumulationTargetStatus();
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        throw StillError("this OpenGL driver cannot render into 32-bit float buffers (framebuffer status " +
                         hex(status) + ")");
    }
}

// A texture's level 0 as 8-bit RGBA, the texture's first row first.
std::vector<std::uint8_t> readTexture(GLuint texture, int& width, int& height)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    offscreen::throwIfGlError("while reading a texture back");
    return rgba;
}

void writeTexturePng(GLuint texture, const std::filesystem::path& file)
{
    int width = 0;
    int height = 0;
    const auto rgba = readTexture(texture, width, height);
    // Texture row 0 is the painted picture's bottom row; the file starts with
    // the top one, so that the picture reads upright.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* from = rgba.data() + static_cast<std::size_t>(height - 1 - y) * width * 4;
        std::uint8_t* to = rgb.data() + static_cast<std::size_t>(y) * width * 3;
        for (int x = 0; x < width; ++x) {
            to[x * 3 + 0] = from[x * 4 + 0];
            to[x * 3 + 1] = from[x * 4 + 1];
            to[x * 3 + 2] = from[x * 4 + 2];
        }
    }
    writeFileAtomically(file, [&](const std::filesystem::path& to) {
        writePng(to, width, height, std::span<const std::uint8_t>(rgb));
    });
}

} // namespace

StillRenderer::StillRenderer(int width, int height, bool quiet)
{
    checkSizeFits(width, height);
    while (glGetError() != GL_NO_ERROR) {
    }
    {
        StdoutSilencer silence(quiet);
        initResourcesSized(width, height);
    }
    std::fflush(stdout);
    checkBuffersMade(width, height);
    const PipelineObjects objects = pipelineObjects();
    checkProgram(objects.pathTracerProgram, "path tracer");
    checkProgram(objects.presentProgram, "present");
    checkFloatTarget();
    offscreen::throwIfGlError("while setting up");
    // The passes cover the viewport; the hidden window's is not ours.
    glViewport(0, 0, width, height);
    warmUp();
}

void StillRenderer::warmUp() const
{
    // Drivers may finish compiling a program at its first draw (llvmpipe
    // does, for seconds); do that here, not in the first timed tile. The one
    // pixel drawn is cleared before rendering.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    drawSample(0.0f);
    glFinish();
    glDisable(GL_SCISSOR_TEST);
    offscreen::throwIfGlError("while drawing the first tile");
}

void StillRenderer::dumpTextures(const std::filesystem::path& folder) const
{
    // Unit 0 is the one the frame passes rebind every frame; units 1 and 2
    // keep the label and the lettering.
    const PipelineObjects objects = pipelineObjects();
    writeTexturePng(objects.labelTexture, folder / "label.png");
    writeTexturePng(objects.letteringTexture, folder / "lettering.png");
}

StillRenderer::~StillRenderer() = default;

denoise::FeatureLayers StillRenderer::featureLayers() const
{
    if (!features_) {
        return {};
    }
    denoise::FeatureLayers layers = features_->read();
    keepFeaturePlanes(layers, keptLayers_);
    return layers;
}

SumImage StillRenderer::readSum(std::int64_t firstSample, std::int64_t samples) const
{
    SumImage sum;
    sum.width = accumulation.width;
    sum.height = accumulation.height;
    sum.firstSample = firstSample;
    sum.lastSample = firstSample + samples - 1;
    sum.sampleCount = samples;
    sum.rgb.resize(sum.pixelCount() * 3);
    readCompleteSum(sum.rgb.data());
    offscreen::throwIfGlError("while reading the sum back");
    if (features_) {
        sum.layers = featureChannelsOf(featureLayers());
    }
    return sum;
}

RenderOutcome StillRenderer::render(const RenderPlan& plan, RenderLoopHooks& hooks)
{
    // The sums have the size the renderer was set up for; the plan must agree.
    const int width = accumulation.width;
    const int height = accumulation.height;
    if (plan.width != width || plan.height != height) {
        throw StillError("a " + sizeText(plan.width, plan.height) + " render asked of a renderer set up for " +
                         sizeText(width, height));
    }
    // Set up (a compile, and a first draw) before the clock starts.
    if (plan.features && !features_) {
        features_ = std::make_unique<denoise::FeatureLayerPass>();
    } else if (!plan.features) {
        features_.reset();
    }

    using Clock = std::chrono::steady_clock;
    const auto seconds = [start = Clock::now()] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    clearAccumulation();
    keptLayers_ = FeatureSet::today;
    std::int64_t done = 0;
    if (plan.resumed) {
        loadCompleteSum(plan.resumed->rgb.data());
        offscreen::throwIfGlError("while loading the resumed sum");
        if (features_) {
            // A file from before some layers were drawn: they start at zero
            // and are left out of every sum this run gives, so the file keeps
            // exactly its channels. (A file from before the gloss layers then
            // adds today's albedo, which mixes in the smoke's tint, to the
            // earlier one, which did not: the two differ only where a ray
            // meets smoke.)
            keptLayers_ = featureSetOf(*plan.resumed).value_or(FeatureSet::today);
            denoise::FeatureLayers layers = featureLayersOf(*plan.resumed);
            for (auto* plane : {&layers.gloss, &layers.mixture, &layers.lit}) {
                plane->resize(layers.albedo.size(), 0.0f);
            }
            features_->load(layers);
        }
        done = plan.resumed->sampleCount;
    }
    const std::int64_t resumed = done;
    RenderOutcome outcome;
    glEnable(GL_SCISSOR_TEST);
    int rows = std::max(1, 16384 / width / rowGranule) * rowGranule;
    while (done < plan.samples) {
        if (hooks.stopRequested()) {
            outcome.end = RenderEnd::stopped;
            break;
        }
        // Sample number firstSample + done, seeded by its number; the count
        // reaches the shaders as a float, exact up to lastDistinctSample.
        const float sample = static_cast<float>(plan.firstSample + done);
        if (features_) {
            keepFeatureSums();
        }
        bool stopped = false;
        for (int y = 0; y < height;) {
            const int tileRows = std::min(rows, height - y);
            const double tileStart = seconds();
            glScissor(0, y, width, tileRows);
            drawSample(sample);
            if (features_) {
                features_->draw(sample);
            }
            glFinish();
            const double now = seconds();
            y += tileRows;
            // Size the next tile from this one's pace, growing at most
            // fourfold at a time, in whole bands of rowGranule rows.
            const double perRow = std::max(now - tileStart, 1e-6) / tileRows;
            const double fitting = std::min(tileSeconds_ / perRow, 1e9);
            const int bands = std::clamp(static_cast<int>(fitting) / rowGranule, 1,
                                         std::max(1, tileRows * 4 / rowGranule));
            rows = bands * rowGranule;
            hooks.tileDone(static_cast<double>(done) + static_cast<double>(y) / height, now);
            // A sample cut short is dropped: the buffer it was read from
            // still holds every complete one.
            if (y < height && hooks.stopRequested()) {
                stopped = true;
                break;
            }
        }
        if (stopped) {
            if (features_) {
                restoreFeatureSums();
                offscreen::throwIfGlError("while dropping a sample from the feature layers");
            }
            outcome.end = RenderEnd::stopped;
            break;
        }
        completeSample();
        ++done;
        offscreen::throwIfGlError("while rendering");
        const double now = seconds();
        hooks.sampleDone(done, now);
        if (done >= plan.samples) {
            break;
        }
        if (now >= plan.seconds) {
            outcome.end = RenderEnd::timeLimit;
            break;
        }
        if (hooks.wantsSumSoFar(now)) {
            glDisable(GL_SCISSOR_TEST);
            hooks.sumSoFar(withAskedRange(readSum(plan.firstSample, done), plan));
            glEnable(GL_SCISSOR_TEST);
        }
    }
    glDisable(GL_SCISSOR_TEST);

    outcome.seconds = seconds();
    outcome.rendered = done - resumed;
    if (done > 0) {
        outcome.sum = withAskedRange(readSum(plan.firstSample, done), plan);
    } else {
        outcome.sum.width = width;
        outcome.sum.height = height;
    }
    return outcome;
}

} // namespace still
