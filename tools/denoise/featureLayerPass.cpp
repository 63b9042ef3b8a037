/*
 * Adds each sample's feature layers into the six feature sums that gpu/accumulation keeps, and
 * moves those sums between the GPU and FeatureLayers. The constructor builds the program, checks
 * that the sums can be drawn, warms the driver up and clears the sums. draw() must come right
 * after each accumulate pass, while unit 0 still holds the earlier sum. read() and load() go
 * through the sums one plane at a time, in the order of the FeatureSum values.
 */
#include "tools/denoise/featureLayerPass.h"

#include "gpu/accumulation.h"
#include "offscreen/glFailures.h"
#include "tools/denoise/denoiseShaders.h"

namespace denoise {

FeatureLayerPass::FeatureLayerPass()
{
    // The six outputs take locations 0 to 5 in this order, so output i is written to draw buffer
    // i.
    program_ = buildFragmentProgram(featuresSource, "feature layers", {"c", "fa", "fn", "fg", "fx", "fl"});
    if (!makeFeatureSums()) {
        releaseFeatureSums();
        throw DenoiseError("this OpenGL driver cannot draw the feature layers into float buffers");
    }
    warmUp();
    // This clears the pixel that the warm-up added, so the sums start at zero.
    clearAccumulation();
    offscreen::throwIfGlError("while setting up the feature layers");
}

FeatureLayerPass::~FeatureLayerPass()
{
    releaseFeatureSums();
    GL_ENTRY(PFNGLDELETEPROGRAMPROC, glDeleteProgram)(program_);
}

void FeatureLayerPass::warmUp()
{
    // Drivers may finish compiling at the first draw (llvmpipe does, for
    // seconds): one pixel here, cleared again, keeps that out of the render.
    const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    draw(0.0f);
    glFinish();
    glScissor(box[0], box[1], box[2], box[3]);
    if (!scissored)
        glDisable(GL_SCISSOR_TEST);
}

void FeatureLayerPass::draw(float sample)
{
    bindFeatureSumsForDrawing();
    GL_ENTRY(PFNGLUSEPROGRAMPROC, glUseProgram)(program_);
    // u carries the buffer's width and height and this sample's number to the shader.
    setUniform(program_, "u", (GLfloat)accumulation.width, (GLfloat)accumulation.height, sample);
    // The accumulate pass has just written the new sum into sumInProgress()
    // and read the earlier one from completeSum(), which unit 0 still holds.
    glBindTexture(GL_TEXTURE_2D, completeSum());
    setUniform(program_, "fr", 0);
    setUniform(program_, "lb", 1);
    setUniform(program_, "st", 2);
    bindInputs(program_, {{"nw", sumInProgress()}});
    // Additive blending with both factors one makes each draw add this sample onto the sums
    // already in the buffers, only inside the scissor box.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glRects(-1, -1, 1, 1);
    glDisable(GL_BLEND);
    // Leaves the default framebuffer bound.
    GL_ENTRY(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)(GL_FRAMEBUFFER, 0);
}

FeatureLayers FeatureLayerPass::read() const
{
    FeatureLayers layers;
    layers.width = accumulation.width;
    layers.height = accumulation.height;
    const std::size_t floats =
        static_cast<std::size_t>(layers.width) * static_cast<std::size_t>(layers.height) * FeatureLayers::channels;
    // This order must match the FeatureSum values, because index i is cast to one; load() uses the
    // same order.
    std::vector<float>* into[featureSumCount] = {&layers.moment, &layers.albedo, &layers.normal, &layers.gloss,
                                                 &layers.mixture, &layers.lit};
    for (int i = 0; i < featureSumCount; ++i) {
        into[i]->resize(floats);
        readFeatureSum(static_cast<FeatureSum>(i), into[i]->data());
    }
    // Unit 0 is rebound by every pass that uses it.
    offscreen::throwIfGlError("while reading the feature layers back");
    return layers;
}

void FeatureLayerPass::load(const FeatureLayers& layers)
{
    const std::vector<float>* from[featureSumCount] = {&layers.moment, &layers.albedo, &layers.normal,
                                                       &layers.gloss, &layers.mixture, &layers.lit};
    const std::size_t floats = static_cast<std::size_t>(accumulation.width) *
                               static_cast<std::size_t>(accumulation.height) * FeatureLayers::channels;
    // Every plane is checked before any is written, so a mismatch leaves the buffers as they were.
    // An empty gloss, mixture or lit plane fails the check too.
    for (const std::vector<float>* plane : from) {
        if (layers.width != accumulation.width || layers.height != accumulation.height || plane->size() != floats)
            throw DenoiseError("the feature layers to load do not match the buffers' size");
    }
    for (int i = 0; i < featureSumCount; ++i)
        loadFeatureSum(static_cast<FeatureSum>(i), from[i]->data());
    offscreen::throwIfGlError("while loading the feature layers");
}

} // namespace denoise
