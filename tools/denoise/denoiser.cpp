#include "tools/denoise/denoiser.h"

#include "offscreen/glFailures.h"
#include "tools/denoise/denoiseShaders.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

namespace denoise {

namespace {

void attach(std::initializer_list<GLuint> textures)
{
    GLenum buffers[4];
    GLenum slot = 0;
    for (GLuint texture : textures) {
        GL_ENTRY(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)(
            GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + slot, GL_TEXTURE_2D, texture, 0);
        buffers[slot] = GL_COLOR_ATTACHMENT0 + slot;
        ++slot;
    }
    GL_ENTRY(PFNGLDRAWBUFFERSPROC, glDrawBuffers)(static_cast<GLsizei>(slot), buffers);
}

} // namespace

Denoiser::Denoiser()
{
    prepare_ = buildFragmentProgram(denoisePrepareSource, "denoiser's first", {"il", "ig", "gd"});
    filter_ = buildFragmentProgram(denoiseFilterSource, "denoiser's filter", {"o"});
    refine_ = buildFragmentProgram(denoiseRefineSource, "denoiser's refining", {"o"});
    finish_ = buildFragmentProgram(denoiseFinishSource, "denoiser's multiplying back", {"o", "os"});
    patchDifferences_ = buildFragmentProgram(denoisePatchDifferencesSource, "denoiser's patch differences", {"o"});
    patchDistances_ = buildFragmentProgram(denoisePatchDistancesSource, "denoiser's patch distances", {"o"});
    patchMeans_ = buildFragmentProgram(denoisePatchMeansSource, "denoiser's last", {"o"});
    GL_ENTRY(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)(1, &framebuffer_);
    offscreen::throwIfGlError("while setting up the denoiser");
}

Denoiser::~Denoiser()
{
    GL_ENTRY(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)(1, &framebuffer_);
    for (GLuint program : {prepare_, filter_, refine_, finish_, patchDifferences_, patchDistances_, patchMeans_})
        GL_ENTRY(PFNGLDELETEPROGRAMPROC, glDeleteProgram)(program);
}

std::size_t nonFinitePixels(const std::vector<float>& colourSum, const FeatureLayers& layers)
{
    const std::size_t pixels = colourSum.size() / 3;
    std::size_t found = 0;
    const auto finite = [](const std::vector<float>& plane, std::size_t from, std::size_t count) {
        if (plane.size() < from + count)
            return true;
        for (std::size_t k = 0; k < count; ++k)
            if (!std::isfinite(plane[from + k]))
                return false;
        return true;
    };
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::size_t at = i * FeatureLayers::channels;
        if (!finite(colourSum, i * 3, 3) || !finite(layers.albedo, at, 4) || !finite(layers.normal, at, 4) ||
            !finite(layers.moment, at, 3) || !finite(layers.gloss, at, 4) || !finite(layers.mixture, at, 4) ||
            !finite(layers.lit, at, 1))
            ++found;
    }
    return found;
}

namespace {

// The sums with every pixel that holds a non-finite value zeroed and marked
// by a negative distance, as the first pass expects.
void leaveOutNonFinite(std::vector<float>& colour, FeatureLayers& layers)
{
    const std::size_t pixels = colour.size() / 3;
    const auto finite = [](const std::vector<float>& plane, std::size_t from, std::size_t count) {
        for (std::size_t k = 0; k < count && from + k < plane.size(); ++k)
            if (!std::isfinite(plane[from + k]))
                return false;
        return true;
    };
    for (std::size_t i = 0; i < pixels; ++i) {
        const std::size_t at = i * FeatureLayers::channels;
        if (finite(colour, i * 3, 3) && finite(layers.albedo, at, 4) && finite(layers.normal, at, 4) &&
            finite(layers.moment, at, 3) && finite(layers.gloss, at, 4) && finite(layers.mixture, at, 4) &&
            finite(layers.lit, at, 1))
            continue;
        std::fill_n(colour.begin() + static_cast<std::ptrdiff_t>(i * 3), 3, 0.0f);
        for (std::vector<float>* plane : {&layers.albedo, &layers.normal, &layers.moment, &layers.gloss,
                                          &layers.mixture, &layers.lit})
            if (!plane->empty())
                std::fill_n(plane->begin() + static_cast<std::ptrdiff_t>(at), FeatureLayers::channels, 0.0f);
        layers.albedo[at + 3] = -1;
    }
}

} // namespace

GLuint Denoiser::filterPart(GLuint unfiltered, GLuint guide, const GLuint (&work)[2], const FilterSettings& settings,
                            double samples)
{
    // The settings are for many samples; fewer call for a looser filter.
    // The wavelet steps' result, which guides the refining pass, keeps more
    // noise the fewer the samples. Below settings.radiusFor samples the
    // window grows with the fourth root of their ratio (up to a limit on the
    // cost); below settings.toleranceFor the luminance tolerance widens with
    // the square root, as that noise's deviation grows. Widening the
    // tolerance at 16 samples and more gained little and blurred shadows'
    // edges.
    const auto fewer = [&](double than) {
        return than > 0 ? std::max(1.0, than / std::max(samples, 1.0)) : 1.0;
    };
    const float refineTolerance = float(settings.refineTolerance * std::sqrt(fewer(settings.toleranceFor)));
    // The fit's ridge holds back slopes that the pixels' noise makes up, and
    // that noise's variance goes as one over the samples: the ridge is
    // settings.fitRidge at settings.toleranceFor samples, larger below and
    // smaller above (down to a hundredth of it, near where the rounding of
    // the fit's float sums would count). Held at 16 samples' value above 16,
    // it smoothed away at 64 to 256 samples what the fit could follow.
    const float fitRidge =
        settings.toleranceFor > 0
            ? float(settings.fitRidge * std::max(0.01, settings.toleranceFor / std::max(samples, 1.0)))
            : settings.fitRidge;
    // A pixel's mean normal comes from its own few samples too: where they
    // fall on the wood's fine relief or straddle an edge it strays, and a
    // strict normal weight then keeps apart what is one surface. Below
    // settings.normalFor samples the normal power falls in proportion.
    const float normalPower = float(settings.normalPower / fewer(settings.normalFor));
    const int refineRadius =
        std::min(std::max(settings.refineRadius, FilterSettings::widestRefine),
                 int(std::lround(settings.refineRadius * std::sqrt(std::sqrt(fewer(settings.radiusFor))))));
    const auto useProgram = GL_ENTRY(PFNGLUSEPROGRAMPROC, glUseProgram);
    GLuint latest = unfiltered;
    int next = 0;
    const auto drawInto = [&](GLuint target) {
        attach({target});
        glRects(-1, -1, 1, 1);
        latest = target;
        next = 1 - next;
    };
    useProgram(filter_);
    setUniform(filter_, "sg", normalPower, settings.distanceTolerance, settings.luminanceTolerance);
    for (int step = 0; step < settings.steps; ++step) {
        bindInputs(filter_, {{"il", latest}, {"gd", guide}});
        setUniform(filter_, "st", 1 << step);
        drawInto(work[next]);
    }
    if (settings.refineRadius > 0) {
        useProgram(refine_);
        bindInputs(refine_, {{"il", unfiltered}, {"fl", latest}, {"gd", guide}});
        setUniform(refine_, "r", refineRadius);
        setUniform(refine_, "sg", normalPower, settings.distanceTolerance, refineTolerance);
        setUniform(refine_, "rg", fitRidge);
        setUniform(refine_, "ae",
                   settings.edgeFor > 0 ? float(std::min(1.0, std::sqrt(settings.edgeFor / std::max(samples, 1.0))))
                                        : 0.0f);
        drawInto(work[next]);
    }
    return latest;
}

std::vector<float> Denoiser::denoise(const std::vector<float>& colourSum, const FeatureLayers& layers,
                                     double samples, const FilterSettings& settings)
{
    const int width = layers.width;
    const int height = layers.height;
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    const std::size_t planeSize = pixels * FeatureLayers::channels;
    const bool splitLayers = !layers.gloss.empty() || !layers.mixture.empty();
    if (colourSum.size() != pixels * 3 || layers.albedo.size() != planeSize || layers.normal.size() != planeSize ||
        layers.moment.size() != planeSize ||
        (splitLayers && (layers.gloss.size() != planeSize || layers.mixture.size() != planeSize)) ||
        (!layers.lit.empty() && layers.lit.size() != planeSize))
        throw DenoiseError("the picture and its feature layers differ in size");
    const bool split = splitLayers && settings.split;
    const bool keepBlack = !layers.lit.empty() && settings.darkChance > 0;
    if (pixels == 0)
        return {};

    // Copies only when some pixel must be left out.
    std::vector<float> colourKept;
    FeatureLayers layersKept;
    const std::vector<float>* colourIn = &colourSum;
    const FeatureLayers* layersIn = &layers;
    if (nonFinitePixels(colourSum, layers) > 0) {
        colourKept = colourSum;
        layersKept = layers;
        leaveOutNonFinite(colourKept, layersKept);
        colourIn = &colourKept;
        layersIn = &layersKept;
    }

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glViewport(0, 0, width, height);

    const GLuint colour = makeFloatTexture(width, height, GL_RGB, colourIn->data());
    const GLuint moment = makeFloatTexture(width, height, GL_RGBA, layersIn->moment.data());
    const GLuint albedo = makeFloatTexture(width, height, GL_RGBA, layersIn->albedo.data());
    const GLuint normal = makeFloatTexture(width, height, GL_RGBA, layersIn->normal.data());
    const GLuint gloss = makeFloatTexture(width, height, GL_RGBA, split ? layersIn->gloss.data() : nullptr);
    const GLuint mixture = makeFloatTexture(width, height, GL_RGBA, split ? layersIn->mixture.data() : nullptr);
    const GLuint lit = makeFloatTexture(width, height, GL_RGBA, keepBlack ? layersIn->lit.data() : nullptr);
    // The first pass's illumination of each part, kept for the refining
    // passes, and the guide; the work textures take turns as the passes'
    // input and output.
    const GLuint diffuse = makeFloatTexture(width, height);
    const GLuint glossy = makeFloatTexture(width, height);
    const GLuint guide = makeFloatTexture(width, height);
    const GLuint work[2] = {makeFloatTexture(width, height), makeFloatTexture(width, height)};
    const GLuint glossWork[2] = {makeFloatTexture(width, height), makeFloatTexture(width, height)};
    const GLuint result = makeFloatTexture(width, height);
    const GLuint shown = makeFloatTexture(width, height);

    const auto useProgram = GL_ENTRY(PFNGLUSEPROGRAMPROC, glUseProgram);
    GL_ENTRY(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)(GL_FRAMEBUFFER, framebuffer_);

    attach({diffuse, glossy, guide});
    useProgram(prepare_);
    bindInputs(prepare_, {{"sm", colour}, {"mo", moment}, {"al", albedo}, {"no", normal}, {"gl", gloss},
                          {"mx", mixture}});
    setUniform(prepare_, "n", static_cast<GLfloat>(samples));
    setUniform(prepare_, "sp", split ? 1 : 0);
    glRects(-1, -1, 1, 1);

    const GLuint diffuseDone = filterPart(diffuse, guide, work, settings, samples);
    // Without the split the gloss part has no value anywhere.
    const GLuint glossDone = split ? filterPart(glossy, guide, glossWork, settings, samples) : glossy;

    useProgram(finish_);
    bindInputs(finish_, {{"il", diffuseDone}, {"ig", glossDone}, {"al", albedo}, {"gd", guide}, {"sm", colour},
                         {"lt", lit}, {"iu", diffuse}, {"gu", glossy}});
    setUniform(finish_, "n", static_cast<GLfloat>(samples));
    setUniform(finish_, "dk", static_cast<GLfloat>(settings.darkFrom));
    setUniform(finish_, "dc", keepBlack ? settings.darkChance : 0.0f);
    setUniform(finish_, "pk", settings.patchStrength);
    setUniform(finish_, "sp", split ? 1 : 0);
    attach({result, shown});
    glRects(-1, -1, 1, 1);

    GLuint done = result;
    if (settings.patchStrength > 0) {
        // These passes write into textures the passes before are done with.
        const GLuint differences = work[0];
        const GLuint distances = work[1];
        useProgram(patchDifferences_);
        bindInputs(patchDifferences_, {{"sh", shown}});
        attach({differences});
        glRects(-1, -1, 1, 1);
        useProgram(patchDistances_);
        bindInputs(patchDistances_, {{"df", differences}});
        attach({distances});
        glRects(-1, -1, 1, 1);
        useProgram(patchMeans_);
        bindInputs(patchMeans_, {{"pc", result}, {"sh", shown}, {"pd", distances}, {"gd", guide}});
        done = diffuse;
        attach({done});
        glRects(-1, -1, 1, 1);
    }

    std::vector<float> out(pixels * 3);
    glBindTexture(GL_TEXTURE_2D, done);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_FLOAT, out.data());

    attach({0, 0, 0});
    GL_ENTRY(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)(GL_FRAMEBUFFER, 0);
    const GLuint made[] = {colour, moment, albedo,  normal,  gloss,        mixture,      lit,         diffuse,
                           glossy, guide,  work[0], work[1], glossWork[0], glossWork[1], result, shown};
    glDeleteTextures(static_cast<GLsizei>(std::size(made)), made);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (scissored)
        glEnable(GL_SCISSOR_TEST);
    offscreen::throwIfGlError("while denoising");
    return out;
}

} // namespace denoise
