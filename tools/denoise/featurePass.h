// Draws the feature layers beside the frame pipeline's accumulate pass:
// after each accumulate pass (before the ping-pong swap) over the same
// pixels, it adds this sample's albedo, normal, distance and squared colour
// to buffers of its own.
#pragma once

#include "tools/denoise/featureLayers.h"
#include "tools/denoise/fragmentPasses.h"

namespace denoise {

// Needs a current GL context and the pipeline's resources (initResourcesSized)
// of the same size, for its whole life.
class FeaturePass {
public:
    FeaturePass(int width, int height);
    ~FeaturePass();
    FeaturePass(const FeaturePass&) = delete;
    FeaturePass& operator=(const FeaturePass&) = delete;

    // Empties the sums.
    void clear();
    // Adds the sample the accumulate pass has just drawn (numbered by the
    // pipeline's sample count) over the current scissor box.
    void draw();
    // The sums so far, the picture's top row first.
    FeatureLayers read() const;
    // Puts sums of the same size, as read() gives them, into the buffers.
    void load(const FeatureLayers& layers);
    // A copy of the sums, put back by restore(): a sample cut short leaves
    // the layers as it leaves the picture, without it.
    void keep();
    void restore();

private:
    void warmUp();

    int width_;
    int height_;
    GLuint program_ = 0;
    GLuint framebuffer_ = 0;
    GLuint textures_[3] = {}; // moment, albedo + distance, normal
    GLuint kept_[3] = {};
};

} // namespace denoise
