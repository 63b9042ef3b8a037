// Draws the feature layers beside the frame pipeline's accumulate pass:
// after each accumulate pass (before the ping-pong flip) over the same
// pixels, it adds this sample's albedo, normal, distance, squared colour,
// gloss and smoke to the feature sums that gpu/accumulation keeps.
#pragma once

#include "tools/denoise/featureLayers.h"
#include "tools/denoise/fragmentPasses.h"

namespace denoise {

// Needs a current GL context and the pipeline's resources (initResourcesSized)
// for its whole life; the feature sums live as long as it does, at the
// accumulation's size. One at a time.
class FeatureLayerPass {
public:
    FeatureLayerPass();
    ~FeatureLayerPass();
    FeatureLayerPass(const FeatureLayerPass&) = delete;
    FeatureLayerPass& operator=(const FeatureLayerPass&) = delete;

    // Adds sample number `sample`, which the accumulate pass has just drawn,
    // over the current scissor box.
    void draw(float sample);
    // The sums so far, the picture's top row first.
    FeatureLayers read() const;
    // Puts sums of the accumulation's size, as read() gives them, into the
    // buffers.
    void load(const FeatureLayers& layers);

private:
    void warmUp();

    GLuint program_ = 0;
};

} // namespace denoise
