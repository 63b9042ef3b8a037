// Denoises a sum of samples on the GPU, guided by its feature layers: the
// picture is divided by the albedo, the illumination left is smoothed by a
// few steps of an edge-avoiding wavelet filter whose luminance tolerance
// follows the pixels' own estimated noise, then filtered once more from the
// unfiltered illumination with the smoothed result as the luminance guide,
// and the albedo multiplied back.
#pragma once

#include "tools/denoise/featureLayers.h"
#include "tools/denoise/fragmentPasses.h"

#include <vector>

namespace denoise {

// The defaults did best at 320x180 with 16 to 64 samples (the benchmark's
// --filter option tries others).
struct FilterSettings {
    int steps = 3;                   // wavelet steps; taps 1, 2, 4, ... pixels apart
    float normalPower = 16;          // weight cos(angle between normals)^normalPower
    float distanceTolerance = 2;     // in units of the distance's change per pixel
    float luminanceTolerance = 2.5f; // in standard deviations of the two pixels' noise
    int refineRadius = 4;            // of the last pass's window in pixels; 0 leaves it out
    float refineTolerance = 0.3f;    // relative luminance difference on the filtered guide
};

// Needs a current GL context for its whole life. Leaves units 0 to 2 and the
// framebuffer binding of the frame pipeline as they were.
class Denoiser {
public:
    Denoiser();
    ~Denoiser();
    Denoiser(const Denoiser&) = delete;
    Denoiser& operator=(const Denoiser&) = delete;

    // colourSum: red, green, blue per pixel, summed over `samples` samples
    // like the layers, in the layers' row order. Returns the denoised mean
    // colour, red, green, blue per pixel in the same order.
    std::vector<float> denoise(const std::vector<float>& colourSum, const FeatureLayers& layers, double samples,
                               const FilterSettings& settings = {});

private:
    GLuint prepare_ = 0;
    GLuint filter_ = 0;
    GLuint refine_ = 0;
    GLuint finish_ = 0;
    GLuint framebuffer_ = 0;
};

} // namespace denoise
