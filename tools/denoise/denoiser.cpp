#include "tools/denoise/denoiser.h"

#include "offscreen/glFailures.h"
#include "tools/denoise/denoiseShaders.h"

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
    prepare_ = buildFragmentProgram(denoisePrepareSource, "denoiser's first", {"il", "gd"});
    filter_ = buildFragmentProgram(denoiseFilterSource, "denoiser's filter", {"o"});
    refine_ = buildFragmentProgram(denoiseRefineSource, "denoiser's refining", {"o"});
    finish_ = buildFragmentProgram(denoiseFinishSource, "denoiser's last", {"o"});
    GL_ENTRY(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)(1, &framebuffer_);
    offscreen::throwIfGlError("while setting up the denoiser");
}

Denoiser::~Denoiser()
{
    GL_ENTRY(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)(1, &framebuffer_);
    for (GLuint program : {prepare_, filter_, refine_, finish_})
        GL_ENTRY(PFNGLDELETEPROGRAMPROC, glDeleteProgram)(program);
}

std::vector<float> Denoiser::denoise(const std::vector<float>& colourSum, const FeatureLayers& layers,
                                     double samples, const FilterSettings& settings)
{
    const int width = layers.width;
    const int height = layers.height;
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    if (colourSum.size() != pixels * 3 || layers.albedo.size() != pixels * FeatureLayers::channels ||
        layers.normal.size() != pixels * FeatureLayers::channels ||
        layers.moment.size() != pixels * FeatureLayers::channels)
        throw DenoiseError("the picture and its feature layers differ in size");
    if (pixels == 0)
        return {};

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glViewport(0, 0, width, height);

    const GLuint colour = makeFloatTexture(width, height, GL_RGB, colourSum.data());
    const GLuint moment = makeFloatTexture(width, height, GL_RGBA, layers.moment.data());
    const GLuint albedo = makeFloatTexture(width, height, GL_RGBA, layers.albedo.data());
    const GLuint normal = makeFloatTexture(width, height, GL_RGBA, layers.normal.data());
    // unfiltered: the first pass's illumination, kept for the refining pass;
    // the other two take turns as the passes' input and output.
    const GLuint unfiltered = makeFloatTexture(width, height);
    GLuint work[2] = {makeFloatTexture(width, height), makeFloatTexture(width, height)};
    const GLuint guide = makeFloatTexture(width, height);

    const auto useProgram = GL_ENTRY(PFNGLUSEPROGRAMPROC, glUseProgram);
    GL_ENTRY(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)(GL_FRAMEBUFFER, framebuffer_);

    attach({unfiltered, guide});
    useProgram(prepare_);
    bindInputs(prepare_, {{"sm", colour}, {"mo", moment}, {"al", albedo}, {"no", normal}});
    setUniform(prepare_, "n", static_cast<GLfloat>(samples));
    glRects(-1, -1, 1, 1);

    useProgram(filter_);
    setUniform(filter_, "sg", settings.normalPower, settings.distanceTolerance, settings.luminanceTolerance);
    GLuint latest = unfiltered;
    int next = 0;
    const auto drawInto = [&](GLuint target) {
        attach({target});
        glRects(-1, -1, 1, 1);
        latest = target;
        next = 1 - next;
    };
    for (int step = 0; step < settings.steps; ++step) {
        bindInputs(filter_, {{"il", latest}, {"gd", guide}});
        setUniform(filter_, "st", 1 << step);
        drawInto(work[next]);
    }

    if (settings.refineRadius > 0) {
        useProgram(refine_);
        bindInputs(refine_, {{"il", unfiltered}, {"fl", latest}, {"gd", guide}});
        setUniform(refine_, "r", settings.refineRadius);
        setUniform(refine_, "sg", settings.normalPower, settings.distanceTolerance, settings.refineTolerance);
        drawInto(work[next]);
    }

    useProgram(finish_);
    bindInputs(finish_, {{"il", latest}, {"al", albedo}});
    setUniform(finish_, "n", static_cast<GLfloat>(samples));
    drawInto(work[next]);

    std::vector<float> result(pixels * 3);
    glBindTexture(GL_TEXTURE_2D, latest);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_FLOAT, result.data());

    attach({0, 0});
    GL_ENTRY(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)(GL_FRAMEBUFFER, 0);
    const GLuint made[] = {colour, moment, albedo, normal, unfiltered, work[0], work[1], guide};
    glDeleteTextures(8, made);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (scissored)
        glEnable(GL_SCISSOR_TEST);
    offscreen::throwIfGlError("while denoising");
    return result;
}

} // namespace denoise
