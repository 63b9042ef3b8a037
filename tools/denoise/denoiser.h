// Denoises a sum of samples on the GPU, guided by its feature layers: the
// picture is divided by the albedo (in which the smoke's tint is mixed); the
// illumination left is smoothed by a few steps of an edge-avoiding wavelet
// filter whose luminance tolerance follows the pixels' own estimated noise,
// then filtered once more from the unfiltered illumination with the smoothed
// result as the luminance guide, over a window that widens for few samples,
// by a first-order fit of the light to the features (normal, distance)
// rather than a mean, which follows the pixels that straddle an edge (taken,
// on such a pixel, at a normal averaged along the edge, which holds less of
// the noise of where its few samples fell); and the albedo is multiplied
// back. A pixel none of whose samples brought light, among others alike,
// stays black where their samples refute the light the filter carried in
// (a slit of shadow that the layers show as the lit surface around it).
// Last, in the spirit of non-local means, each pixel is averaged with those
// near it whose patches look alike as shown, to take the grain the filter
// leaves (see denoisePatchMeans.glsl).
// Optionally the light of the paths that took the first surface's gloss is
// filtered apart from the diffuse light and added back. Pixels whose sums
// are not all finite are left out of the filter and take their colour from
// their neighbours.
#pragma once

#include "tools/denoise/featureLayers.h"
#include "tools/denoise/fragmentPasses.h"

#include <cstddef>
#include <vector>

namespace denoise {

// How many pixels hold a value that is not finite (NaN or infinity) in the
// colour or any layer; the denoiser leaves them out.
std::size_t nonFinitePixels(const std::vector<float>& colourSum, const FeatureLayers& layers);

// The defaults did best at 320x180 with 4 to 64 samples (the benchmark's
// --filter option tries others).
struct FilterSettings {
    int steps = 3;                   // wavelet steps; taps 1, 2, 4, ... pixels apart
    // With the fit, the normal and distance only keep unrelated surfaces
    // apart: a strict weight leaves the pixels on an edge too few neighbours.
    float normalPower = 2;           // weight (normal . neighbour's mean normal)^normalPower
    float distanceTolerance = 20;    // in units of the distance's change per pixel
    float luminanceTolerance = 2.5f; // in standard deviations of the two pixels' noise
    int refineRadius = 4;            // of the last pass's window in pixels; 0 leaves it out
    float refineTolerance = 0.3f;    // relative luminance difference on the filtered guide
    // Of the refining pass's first-order fit, per unit of its weights: how
    // strongly a slope is held at zero (0: no fit, a weighted mean).
    float fitRidge = 0.01f;
    // Filter the gloss apart where its layers are there: on the still life it
    // changed the figures by a tenth of a dB either way and doubles the cost,
    // so it is off unless asked for.
    bool split = false;
    // The refining pass's radius, tolerance and ridge and the normal power
    // are for these many samples and loosen for fewer, and the ridge
    // tightens for more (see filterPart); 0 keeps one as it is.
    double radiusFor = 32;
    double toleranceFor = 16;
    double normalFor = 32;
    // On a pixel that straddles an edge the fit is taken at a mean normal
    // averaged along the edge rather than at the pixel's own, whose share of
    // either side is as noisy as its light: fully at these many samples and
    // fewer, and moved less, with the deviation of that noise, for more; 0
    // takes it at the pixel's own.
    double edgeFor = 16;
    // A pixel none of whose samples brought light is kept black where some
    // of its neighbours are black alike, they hold darkFrom samples or more
    // together, and a surface lit as the pixels around them are would leave
    // them all without light by chance less often than darkChance (0: none
    // is kept black; nor is any without the layer of samples that brought
    // light). A black pixel alone is left to the filter; and with any fewer
    // samples held together, the still life lost 0.3 to 0.7 dB at 4 and 8
    // samples, where black pixels gather by chance where they are not black.
    double darkFrom = 40;
    float darkChance = 1e-3f;
    // The patch pass's h, per unit of a pixel's noise as shown (0: the pass
    // is left out; see denoisePatchMeans.glsl): of 0.1 to 0.5, 0.2 and 0.3
    // did best on the still life at 8 to 64 samples, within 0.02 dB.
    float patchStrength = 0.2f;
    static constexpr int widestRefine = 6;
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
    // colour, red, green, blue per pixel in the same order. Layers without
    // the gloss and mixture planes are taken as all diffuse; without the lit
    // plane, no pixel is kept black.
    std::vector<float> denoise(const std::vector<float>& colourSum, const FeatureLayers& layers, double samples,
                               const FilterSettings& settings = {});

private:
    // The wavelet steps and the refining pass over one part of the
    // illumination of a sum of `samples`; returns the texture holding the
    // result, one of work.
    GLuint filterPart(GLuint unfiltered, GLuint guide, const GLuint (&work)[2], const FilterSettings& settings,
                      double samples);

    GLuint prepare_ = 0;
    GLuint filter_ = 0;
    GLuint refine_ = 0;
    GLuint finish_ = 0;
    GLuint patchDifferences_ = 0;
    GLuint patchDistances_ = 0;
    GLuint patchMeans_ = 0;
    GLuint framebuffer_ = 0;
};

} // namespace denoise
