// The layers that guide a denoiser, summed over the same samples as the
// picture: per pixel four floats each, packed as the GPU draws them.
//
// One name throughout: FeatureLayers is these sums on the CPU; the
// FeatureLayerPass draws them into gpu/accumulation's feature sums (the GPU
// buffers); featureChannels (rezuro-still) names them as channels of a file.
#pragma once

#include <vector>

namespace denoise {

struct FeatureLayers {
    int width = 0;
    int height = 0;
    // Red, green, blue of the albedo (the smoke's tint mixed in where the ray
    // meets smoke), then the first hit's distance.
    std::vector<float> albedo;
    // The unit normal, then the number of samples that found a surface.
    std::vector<float> normal;
    // The sum of each sample's red, green, blue squared; the fourth float is unused.
    std::vector<float> moment;
    // The samples whose path left the first surface by its gloss (red, green,
    // blue), then how many did. Empty: not drawn, the denoiser takes every
    // sample as diffuse.
    std::vector<float> gloss;
    // The chance that a path takes the gloss, the smoke met on the first
    // segment (0 up to 1), each sample's luminance squared where it took the
    // gloss, and for all samples. Empty with gloss.
    std::vector<float> mixture;
    // 1 for each sample that brought any light, then three unused floats.
    // Empty: not drawn (a file from before it was).
    std::vector<float> lit;

    static constexpr int channels = 4;
};

} // namespace denoise
