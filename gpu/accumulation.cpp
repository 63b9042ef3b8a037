/*
 * Holds the running sums of a render in GL float textures: the two ping-pong buffers in
 * renderState.textures[0] and [1], and, once made, six feature sums on their own framebuffer with
 * a second set of six textures kept as copies. allocateAccumulationBuffers stores the width and
 * height that every later call reads, so it must come first. All pixel transfer goes through
 * readUpright and loadUpright, which turn GL's bottom-first rows into the callers' top-first rows.
 * Functions newer than OpenGL 1.1 are looked up by name at each call through glEntry.
 */
#include "gpu/accumulation.h"

#include "gpu/framePasses.h"
#include "gpu/glFunctionLookup.h"
#include "gpu/renderResources.h"

#include <algorithm>
#include <cstddef>

// Namespace-scope storage starts zeroed, so featureFramebuffer and every feature texture name are
// 0 until makeFeatureSums runs.
Accumulation accumulation;

// Values and entry points beyond the ones the frame pipeline itself uses.
#ifndef GL_CLAMP_TO_EDGE
#define GL_CLAMP_TO_EDGE 0x812F
#endif
#ifndef GL_FRAMEBUFFER_COMPLETE
#define GL_FRAMEBUFFER_COMPLETE 0x8CD5
#endif
#ifndef GL_COLOR
#define GL_COLOR 0x1800
#endif

namespace {

typedef GLenum(APIENTRY* GlCheckFramebufferStatusFn)(GLenum target);
typedef void(APIENTRY* GlDeleteFramebuffersFn)(GLsizei count, const GLuint* names);
typedef void(APIENTRY* GlDrawBuffersFn)(GLsizei count, const GLenum* buffers);
typedef void(APIENTRY* GlClearBufferfvFn)(GLenum buffer, GLint drawBuffer, const GLfloat* value);
typedef void(APIENTRY* GlCopyImageSubDataFn)(GLuint source, GLenum sourceTarget, GLint sourceLevel, GLint sourceX,
                                             GLint sourceY, GLint sourceZ, GLuint destination,
                                             GLenum destinationTarget, GLint destinationLevel, GLint destinationX,
                                             GLint destinationY, GLint destinationZ, GLsizei width, GLsizei height,
                                             GLsizei depth);

// Attachment i holds sum i, and the same table feeds glDrawBuffers, so a fragment output at
// location i lands in FeatureSum i.
const GLenum featureAttachments[featureSumCount] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT0 + 1,
                                                    GL_COLOR_ATTACHMENT0 + 2, GL_COLOR_ATTACHMENT0 + 3,
                                                    GL_COLOR_ATTACHMENT0 + 4, GL_COLOR_ATTACHMENT0 + 5};

// The one place where the caller's row order (top first) meets GL's (bottom
// first): the texture row that holds the caller's row y.
GLint textureRowOf(GLsizei y)
{
    // With height 1080, caller row 0 is texture row 1079 and caller row 1079 is texture row 0.
    return accumulation.height - 1 - y;
}

std::size_t rowFloats(int channels)
{
    // Widened to size_t before multiplying so large sizes cannot overflow int; 1920 wide with 4
    // channels gives 7680 floats a row.
    return (std::size_t)accumulation.width * (std::size_t)channels;
}

// Level 0 of texture into pixels, channels floats a pixel, the top row first.
void readUpright(GLuint texture, GLenum format, int channels, float* pixels)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    // A float row is always a multiple of 4 bytes, so alignment 4 adds no padding and rows lie
    // back to back, as rowFloats assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_FLOAT, pixels);
    const std::size_t row = rowFloats(channels);
    // Swaps row y with its mirror over the first half only; with an odd height the middle row
    // stays put (height 3 swaps only rows 0 and 2).
    for (GLsizei y = 0; y < accumulation.height / 2; y++)
        std::swap_ranges(pixels + (std::size_t)y * row, pixels + (std::size_t)(y + 1) * row,
                         pixels + (std::size_t)textureRowOf(y) * row);
}

// pixels, the top row first, into level 0 of texture, a row at a time.
void loadUpright(GLuint texture, GLenum format, int channels, const float* pixels)
{
    glBindTexture(GL_TEXTURE_2D, texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    const std::size_t row = rowFloats(channels);
    // Each caller row goes straight to its mirrored texture row, so the const input never has to
    // be flipped in memory.
    for (GLsizei y = 0; y < accumulation.height; y++)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, textureRowOf(y), accumulation.width, 1, format, GL_FLOAT,
                        pixels + (std::size_t)y * row);
}

// Each texture is RGBA32F at the accumulation size with no data; the last one made stays bound on
// the active unit.
void makeFloatTextures(GLuint* textures, int count)
{
    glGenTextures(count, textures);
    for (int i = 0; i < count; i++) {
        glBindTexture(GL_TEXTURE_2D, textures[i]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, accumulation.width, accumulation.height, 0, GL_RGBA, GL_FLOAT,
                     nullptr);
    }
}

// Copies level 0 of each of the featureSumCount textures whole, GPU to GPU.
void copyFeatureSums(const GLuint* from, const GLuint* to)
{
    for (int i = 0; i < featureSumCount; i++)
        glEntry<GlCopyImageSubDataFn>("glCopyImageSubData")(from[i], GL_TEXTURE_2D, 0, 0, 0, 0, to[i], GL_TEXTURE_2D,
                                                             0, 0, 0, 0, accumulation.width, accumulation.height, 1);
}

} // namespace

void allocateAccumulationBuffers(GLsizei width, GLsizei height)
{
    accumulation.width = width;
    accumulation.height = height;
    // Only the two ping-pong buffers; it leaves textures[1] bound.
    for (int i = 0; i < 2; i++) {
        glBindTexture(GL_TEXTURE_2D, renderState.textures[i]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, GL_RGBA, GL_FLOAT, nullptr);
    }
}

// Leaves textures[0] attached to the shared framebuffer but binds framebuffer 0 again before
// returning.
GLenum accumulationTargetStatus()
{
    glEntry<GlBindFramebufferFn>("glBindFramebuffer")(GL_FRAMEBUFFER, renderState.framebuffer);
    glEntry<GlFramebufferTexture2DFn>("glFramebufferTexture2D")(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                                                renderState.textures[0], 0);
    const GLenum status = glEntry<GlCheckFramebufferStatusFn>("glCheckFramebufferStatus")(GL_FRAMEBUFFER);
    glEntry<GlBindFramebufferFn>("glBindFramebuffer")(GL_FRAMEBUFFER, 0);
    return status;
}

void clearAccumulation()
{
    GLfloat clearColour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    // glClear honours both the scissor box and the clear colour, so both are saved and the scissor
    // test is turned off to clear every pixel.
    const GLboolean scissored = glIsEnabled(GL_SCISSOR_TEST);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);

    glEntry<GlBindFramebufferFn>("glBindFramebuffer")(GL_FRAMEBUFFER, renderState.framebuffer);
    // One attachment point is reused: each buffer is attached in turn and cleared.
    for (int i = 0; i < 2; i++) {
        glEntry<GlFramebufferTexture2DFn>("glFramebufferTexture2D")(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                                    GL_TEXTURE_2D, renderState.textures[i], 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Detaches the last buffer; accumulatePass attaches the right one before it draws.
    glEntry<GlFramebufferTexture2DFn>("glFramebufferTexture2D")(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                                GL_TEXTURE_2D, 0, 0);
    // Skipped until makeFeatureSums has run; draw buffer i is featureAttachments[i], set by
    // bindFeatureSumsForDrawing.
    if (accumulation.featureFramebuffer != 0) {
        bindFeatureSumsForDrawing();
        const GLfloat zero[4] = {0, 0, 0, 0};
        for (GLint i = 0; i < featureSumCount; i++)
            glEntry<GlClearBufferfvFn>("glClearBufferfv")(GL_COLOR, i, zero);
    }
    glEntry<GlBindFramebufferFn>("glBindFramebuffer")(GL_FRAMEBUFFER, 0);

    glClearColor(clearColour[0], clearColour[1], clearColour[2], clearColour[3]);
    if (scissored)
        glEnable(GL_SCISSOR_TEST);
}

GLuint completeSum()
{
    // With pingIndex 0, a sample reads textures[1] and writes textures[0]; after completeSample,
    // pingIndex is 1 and textures[0] is the complete sum.
    return renderState.textures[1 - renderState.pingIndex];
}

GLuint sumInProgress()
{
    return renderState.textures[renderState.pingIndex];
}

void drawSample(float sample)
{
    // Sets the count outright rather than adding one, as renderFrame does, and leaves the flip to
    // completeSample so a sample drawn in scissor boxes can take several calls.
    renderState.sampleCount = sample;
    accumulatePass();
}

void completeSample()
{
    renderState.pingIndex = 1 - renderState.pingIndex;
}

void readCompleteSum(float* rgb)
{
    // GL_RGB drops the fourth float; rgb needs width * height * 3 floats.
    readUpright(completeSum(), GL_RGB, 3, rgb);
}

void loadCompleteSum(const float* rgb)
{
    loadUpright(completeSum(), GL_RGB, 3, rgb);
}

int makeFeatureSums()
{
    // Only featureSums are attached; the kept set serves solely as copy targets.
    makeFloatTextures(accumulation.featureSums, featureSumCount);
    makeFloatTextures(accumulation.keptFeatureSums, featureSumCount);
    glEntry<GlGenFramebuffersFn>("glGenFramebuffers")(1, &accumulation.featureFramebuffer);
    glEntry<GlBindFramebufferFn>("glBindFramebuffer")(GL_FRAMEBUFFER, accumulation.featureFramebuffer);
    for (int i = 0; i < featureSumCount; i++)
        glEntry<GlFramebufferTexture2DFn>("glFramebufferTexture2D")(GL_FRAMEBUFFER, featureAttachments[i],
                                                                    GL_TEXTURE_2D, accumulation.featureSums[i], 0);
    const GLenum status = glEntry<GlCheckFramebufferStatusFn>("glCheckFramebufferStatus")(GL_FRAMEBUFFER);
    glEntry<GlBindFramebufferFn>("glBindFramebuffer")(GL_FRAMEBUFFER, 0);
    // The objects stay made when 0 is returned; releaseFeatureSums deletes them.
    return status == GL_FRAMEBUFFER_COMPLETE ? 1 : 0;
}

void bindFeatureSumsForDrawing()
{
    glEntry<GlBindFramebufferFn>("glBindFramebuffer")(GL_FRAMEBUFFER, accumulation.featureFramebuffer);
    glEntry<GlDrawBuffersFn>("glDrawBuffers")(featureSumCount, featureAttachments);
}

void readFeatureSum(FeatureSum which, float* rgba)
{
    // which indexes the arrays directly, so it must be below featureSumCount.
    readUpright(accumulation.featureSums[which], GL_RGBA, 4, rgba);
}

void loadFeatureSum(FeatureSum which, const float* rgba)
{
    loadUpright(accumulation.featureSums[which], GL_RGBA, 4, rgba);
}

void keepFeatureSums()
{
    copyFeatureSums(accumulation.featureSums, accumulation.keptFeatureSums);
}

void restoreFeatureSums()
{
    copyFeatureSums(accumulation.keptFeatureSums, accumulation.featureSums);
}

void releaseFeatureSums()
{
    // Zeroing the names makes clearAccumulation skip the feature sums and lets makeFeatureSums
    // start afresh.
    glEntry<GlDeleteFramebuffersFn>("glDeleteFramebuffers")(1, &accumulation.featureFramebuffer);
    glDeleteTextures(featureSumCount, accumulation.featureSums);
    glDeleteTextures(featureSumCount, accumulation.keptFeatureSums);
    accumulation.featureFramebuffer = 0;
    for (int i = 0; i < featureSumCount; i++) {
        accumulation.featureSums[i] = 0;
        accumulation.keptFeatureSums[i] = 0;
    }
}
