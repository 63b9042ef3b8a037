#include "gpu/renderResources.h"

#include "gpu/accumulation.h"
#include "gpu/glFunctionLookup.h"
#include "gpu/shaderProgram.h"
#include "host/config.h"
#include "shaders/shaderSources.h"
#include "textures/labelTexture.h"
#include "textures/letteringTexture.h"

RenderState renderState;

namespace {

const GLsizei paintedSize = 1024;

// Uploads a painted 1024 x 1024 bitmap to unit `unit` as it lies in memory:
// the bottom row becomes t = 0, GDI's blue byte the red channel. A null bitmap
// leaves the texture allocated without data.
void uploadPainted(GLenum unit, GLuint texture, const void* bits)
{
    glEntry<GlActiveTextureFn>("glActiveTexture")(unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, paintedSize, paintedSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, bits);
    glEntry<GlActiveTextureFn>("glActiveTexture")(GL_TEXTURE0);
}

} // namespace

void initResources()
{
    initResourcesSized((GLsizei)renderWidth, (GLsizei)renderHeight);
}

void initResourcesSized(GLsizei width, GLsizei height)
{
    renderState.pingIndex = 0;
    renderState.sampleCount = 0.0f;

    const char* const pathTracer = pathTracerSource;
    const char* const present = presentShaderSource;
    renderState.pathTracerProgram = buildProgram(&pathTracer);
    renderState.presentProgram = buildProgram(&present);

    glGenTextures(4, renderState.textures);
    // Both on unit 0; B stays bound there until the first frame.
    allocateAccumulationBuffers(width, height);

    uploadPainted(GL_TEXTURE1, renderState.textures[labelTextureSlot], paintLabelTexture());
    uploadPainted(GL_TEXTURE2, renderState.textures[letteringTextureSlot], paintLetteringTexture());

    glEntry<GlGenFramebuffersFn>("glGenFramebuffers")(1, &renderState.framebuffer);
    // The first accumulate pass reads buffer B as the previous sum.
    clearAccumulation();
}

PipelineObjects pipelineObjects()
{
    return {renderState.pathTracerProgram, renderState.presentProgram, renderState.textures[labelTextureSlot],
            renderState.textures[letteringTextureSlot]};
}

void replacePathTracerProgram(GLuint program)
{
    renderState.pathTracerProgram = program;
}
