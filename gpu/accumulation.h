// The running sums of a progressive render, and their whole life: the
// picture's two accumulation buffers (RenderState's ping-pong pair) and, for
// the tools that ask for them, the feature layers' sums drawn beside every
// sample. They are sized, cleared, loaded from a saved sum, advanced one
// sample at a time and read back here, and nowhere else.
//
// Rows: GL keeps a picture's bottom row first; every caller of this file
// keeps the top row first. The two meet only inside accumulation.cpp.
#pragma once

#include <windows.h>
#include <GL/gl.h>

// The feature layers' sums, four floats per pixel each.
enum FeatureSum {
    featureMomentSum,   // each sample's red, green, blue squared; the fourth float unused
    featureAlbedoSum,   // albedo red, green, blue, then the first hit's distance
    featureNormalSum,   // the unit normal, then the number of samples that found a surface
    featureGlossSum,    // the samples that took the first surface's gloss: red, green, blue, how many
    featureMixtureSum,  // the chance of the gloss, the smoke, luminance squared (glossy samples, all)
    featureLitSum,      // 1 for a sample that brought any light; the other three floats unused
    featureSumCount
};

struct Accumulation {
    // The size of every sum and of u.xy: the program's 1920 x 1080, or the
    // size a tool renders at.
    GLsizei width;
    GLsizei height;
    // The feature layers' sums, all 0 until makeFeatureSums: their
    // framebuffer (one colour attachment per sum, in FeatureSum order), the
    // sums and copies kept while a sample is drawn.
    GLuint featureFramebuffer;
    GLuint featureSums[featureSumCount];
    GLuint keptFeatureSums[featureSumCount];
};

extern Accumulation accumulation;

// Gives both accumulation buffers the size width x height (32-bit float RGBA,
// nearest filtering, no data), on texture unit 0, buffer B bound last.
void allocateAccumulationBuffers(GLsizei width, GLsizei height);
// The framebuffer status of the accumulate pass's target: GL_FRAMEBUFFER_COMPLETE
// when the driver can draw into the float buffers.
GLenum accumulationTargetStatus();
// Sets every sum, the feature layers' too once made, to zero, through the
// framebuffers; afterwards the window's framebuffer is bound. The caller's
// clear colour and scissor test are put back.
void clearAccumulation();

// textures[1 - pingIndex]: the buffer that holds every complete sample, which
// the next sample reads and the present pass shows.
GLuint completeSum();
// textures[pingIndex]: the buffer the sample being drawn writes.
GLuint sumInProgress();

// Draws the sample numbered `sample` (its seed, u.z) over the current scissor
// box: the accumulate pass, reading completeSum() and writing sumInProgress().
void drawSample(float sample);
// The sample drawn over the whole picture becomes part of completeSum() (the
// ping-pong flip).
void completeSample();

// The complete sum as red, green, blue floats per pixel, width x height of
// them, the picture's top row first; and the same into the buffer.
void readCompleteSum(float* rgb);
void loadCompleteSum(const float* rgb);

// Makes the feature layers' sums at the accumulation's size, zero. 1 when the
// driver can draw into them, else 0.
int makeFeatureSums();
// Binds the feature sums' framebuffer with all of its attachments drawn, for
// a pass that adds one sample to them; the caller binds framebuffer 0 after.
void bindFeatureSumsForDrawing();
// One feature sum as four floats per pixel, the top row first; and the same
// into the buffer.
void readFeatureSum(FeatureSum which, float* rgba);
void loadFeatureSum(FeatureSum which, const float* rgba);
// A copy of the feature sums, put back by restoreFeatureSums: a sample cut
// short leaves them as it leaves the picture, without it.
void keepFeatureSums();
void restoreFeatureSums();
// Deletes the feature sums' objects; makeFeatureSums may make them again.
void releaseFeatureSums();
