/*
 * Keeps three float buffers of feature sums of its own (squared colour, albedo with distance,
 * normal) beside the frame pipeline, and adds each sample into them with an additive full-screen
 * draw. The constructor builds the program and a framebuffer with the three buffers attached,
 * warms the driver up and clears the sums. draw() must follow each accumulate pass before the
 * ping-pong index changes, because it reads the earlier sum from the other texture. read() and
 * load() flip rows between the texture's bottom-up order and the top-down order of FeatureLayers.
 * keep() and restore() copy the sums to a second set of textures and back, so a sample that was
 * cut short can be taken out again.
 */
#include "tools/denoise/featurePass.h"

#include "gpu/renderResources.h"
#include "offscreen/glFailures.h"
#include "tools/denoise/denoiseShaders.h"

#include <algorithm>

namespace denoise {

FeaturePass::FeaturePass(int width, int height) : width_(width), height_(height)
{
    program_ = buildFragmentProgram(featuresSource, "feature layers", {"c", "fa", "fn"});
    // textures_ are drawn into; kept_ are the same size and hold the copy that keep() makes.
    for (GLuint& texture : textures_)
        texture = makeFloatTexture(width, height);
    for (GLuint& texture : kept_)
        texture = makeFloatTexture(width, height);
    GL_ENTRY(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)(1, &framebuffer_);
    GL_ENTRY(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)(GL_FRAMEBUFFER, framebuffer_);
    // Output i of the program (c, fa, fn) lands in attachment i, so textures_ follow that order:
    // moment, albedo, normal.
    for (int i = 0; i < 3; ++i)
        GL_ENTRY(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)(
            GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, textures_[i], 0);
    const GLenum status = GL_ENTRY(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)(GL_FRAMEBUFFER);
    GL_ENTRY(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)(GL_FRAMEBUFFER, 0);
    // A driver that cannot render to RGBA32F leaves the framebuffer incomplete, and that is
    // reported here rather than at the first draw.
    if (status != GL_FRAMEBUFFER_COMPLETE)
        throw DenoiseError("this OpenGL driver cannot draw the feature layers into float buffers");
    // The warm-up pixel is cleared right after it is drawn, so the sums start at zero.
    warmUp();
    clear();
    offscreen::throwIfGlError("while setting up the feature layers");
}

FeaturePass::~FeaturePass()
{
    GL_ENTRY(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)(1, &framebuffer_);
    glDeleteTextures(3, textures_);
    glDeleteTextures(3, kept_);
    GL_ENTRY(PFNGLDELETEPROGRAMPROC, glDeleteProgram)(program_);
}

void FeaturePass::warmUp()
{
    // Drivers may finish compiling at the first draw (llvmpipe does, for
    // seconds): one pixel here, cleared again, keeps that out of the render.
    const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    draw();
    glFinish();
    glScissor(box[0], box[1], box[2], box[3]);
    if (!scissored)
        glDisable(GL_SCISSOR_TEST);
}

void FeaturePass::clear()
{
    // glClearBufferfv honours the scissor box, so the test is switched off for the clear and then
    // put back as it was.
    const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    GL_ENTRY(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)(GL_FRAMEBUFFER, framebuffer_);
    const GLenum buffers[3] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2};
    // Without this only attachment 0 would be a draw buffer, and buffers 1 and 2 would take
    // neither the clear nor the draws.
    GL_ENTRY(PFNGLDRAWBUFFERSPROC, glDrawBuffers)(3, buffers);
    const GLfloat zero[4] = {0, 0, 0, 0};
    for (GLint i = 0; i < 3; ++i)
        GL_ENTRY(PFNGLCLEARBUFFERFVPROC, glClearBufferfv)(GL_COLOR, i, zero);
    GL_ENTRY(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)(GL_FRAMEBUFFER, 0);
    if (scissored)
        glEnable(GL_SCISSOR_TEST);
}

void FeaturePass::draw()
{
    GL_ENTRY(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)(GL_FRAMEBUFFER, framebuffer_);
    const GLenum buffers[3] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2};
    GL_ENTRY(PFNGLDRAWBUFFERSPROC, glDrawBuffers)(3, buffers);
    GL_ENTRY(PFNGLUSEPROGRAMPROC, glUseProgram)(program_);
    // u holds the pipeline's size and its sample count, which numbers this sample for the shader.
    setUniform(program_, "u", (GLfloat)renderState.width, (GLfloat)renderState.height, renderState.sampleCount);
    // The accumulate pass has just written the new sum into textures[pingIndex]
    // and read the earlier one from the other, which unit 0 still holds.
    glBindTexture(GL_TEXTURE_2D, renderState.textures[1 - renderState.pingIndex]);
    setUniform(program_, "fr", 0);
    setUniform(program_, "lb", 1);
    setUniform(program_, "st", 2);
    bindInputs(program_, {{"nw", renderState.textures[renderState.pingIndex]}});
    // Additive blending with both factors one makes each draw add this sample onto the sums.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glRects(-1, -1, 1, 1);
    glDisable(GL_BLEND);
    GL_ENTRY(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)(GL_FRAMEBUFFER, 0);
}

FeatureLayers FeaturePass::read() const
{
    FeatureLayers layers;
    layers.width = width_;
    layers.height = height_;
    std::vector<float>* into[3] = {&layers.moment, &layers.albedo, &layers.normal};
    // row is the number of floats per row, four per pixel. At width 320 that is 1280 floats, or
    // 5120 bytes, so rows pack at an alignment of 4 with no padding.
    const std::size_t row = static_cast<std::size_t>(width_) * FeatureLayers::channels;
    std::vector<float> bottomUp(row * height_);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    for (int i = 0; i < 3; ++i) {
        glBindTexture(GL_TEXTURE_2D, textures_[i]);
        // The texture comes back bottom row first. Row y of the picture is row height-1-y of the
        // texture, so with a height of 3, picture row 0 comes from texture row 2.
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, bottomUp.data());
        into[i]->resize(bottomUp.size());
        for (int y = 0; y < height_; ++y)
            std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>((height_ - 1 - y) * row), row,
                        into[i]->begin() + static_cast<std::ptrdiff_t>(y * row));
    }
    // Unit 0 is rebound by every pass that uses it.
    offscreen::throwIfGlError("while reading the feature layers back");
    return layers;
}

void FeaturePass::load(const FeatureLayers& layers)
{
    const std::vector<float>* from[3] = {&layers.moment, &layers.albedo, &layers.normal};
    const std::size_t row = static_cast<std::size_t>(width_) * FeatureLayers::channels;
    for (const std::vector<float>* plane : from) {
        // All three planes are checked before any is uploaded, so a size mismatch leaves the
        // buffers untouched.
        if (layers.width != width_ || layers.height != height_ || plane->size() != row * height_)
            throw DenoiseError("the feature layers to load do not match the buffers' size");
    }
    std::vector<float> bottomUp(row * height_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    for (int i = 0; i < 3; ++i) {
        // This is the same flip as in read(), done the other way, so loading what read() gave puts
        // the sums back unchanged.
        for (int y = 0; y < height_; ++y)
            std::copy_n(from[i]->begin() + static_cast<std::ptrdiff_t>(y * row), row,
                        bottomUp.begin() + static_cast<std::ptrdiff_t>((height_ - 1 - y) * row));
        glBindTexture(GL_TEXTURE_2D, textures_[i]);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width_, height_, GL_RGBA, GL_FLOAT, bottomUp.data());
    }
    offscreen::throwIfGlError("while loading the feature layers");
}

namespace {

// Copies all three textures on the GPU, texel for texel, without reading them back to the CPU.
void copyTextures(const GLuint (&from)[3], const GLuint (&to)[3], int width, int height)
{
    const auto copy = GL_ENTRY(PFNGLCOPYIMAGESUBDATAPROC, glCopyImageSubData);
    for (int i = 0; i < 3; ++i)
        copy(from[i], GL_TEXTURE_2D, 0, 0, 0, 0, to[i], GL_TEXTURE_2D, 0, 0, 0, 0, width, height, 1);
}

} // namespace

void FeaturePass::keep()
{
    // Takes the sums as they stand before the next sample is drawn; restore() brings back exactly
    // these and drops whatever was added since.
    copyTextures(textures_, kept_, width_, height_);
}

void FeaturePass::restore()
{
    copyTextures(kept_, textures_, width_, height_);
    offscreen::throwIfGlError("while dropping a sample from the feature layers");
}

} // namespace denoise
