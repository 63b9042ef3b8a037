// The GPU objects of the frame pipeline, made once at start-up.
#pragma once

#include <windows.h>
#include <GL/gl.h>

struct RenderState {
    GLuint pathTracerProgram;
    GLuint presentProgram;
    GLuint textures[4]; // accumulation A, accumulation B, label, lettering
    GLuint framebuffer;
    int pingIndex;
    float sampleCount;
};

// Where textures[] keeps the two painted textures (0 and 1 are the
// accumulation buffers, reached through gpu/accumulation.h).
constexpr int labelTextureSlot = 2;
constexpr int letteringTextureSlot = 3;

extern RenderState renderState;

// Builds both programs, creates the accumulation buffers, paints and uploads
// the label and lettering textures and creates the framebuffer object.
void initResources();
// The same for accumulation buffers of another size (the tools).
void initResourcesSized(GLsizei width, GLsizei height);

// The pipeline's programs and painted textures, for the tools, which read
// them here rather than in renderState.
struct PipelineObjects {
    GLuint pathTracerProgram;
    GLuint presentProgram;
    GLuint labelTexture;
    GLuint letteringTexture;
};
PipelineObjects pipelineObjects();
// Puts another path-tracer program in place (a benchmark's earlier texts).
void replacePathTracerProgram(GLuint program);
