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
    // Red, green, blue of the albedo, then the first hit's distance.
    std::vector<float> albedo;
    // The unit normal, then the number of samples that found a surface.
    std::vector<float> normal;
    // The sum of each sample's red, green, blue squared; the fourth float is unused.
    std::vector<float> moment;

    static constexpr int channels = 4;
};

} // namespace denoise
