#include "tools/still/denoisedPicture.h"

#include <cstdio>

namespace still {

SumImage denoisedPicture(const SumImage& sum, const denoise::FeatureLayers& layers, denoise::Denoiser& denoiser)
{
    const std::size_t ignored = denoise::nonFinitePixels(sum.rgb, layers);
    if (ignored > 0) {
        std::fprintf(stderr,
                     "rezuro-still: warning: %zu pixel%s of the sum hold%s values that are not finite (NaN or "
                     "infinity); the denoiser left %s out and filled %s from the pixels around\n",
                     ignored, ignored == 1 ? "" : "s", ignored == 1 ? "s" : "", ignored == 1 ? "it" : "them",
                     ignored == 1 ? "it" : "them");
    }
    SumImage mean = sum;
    mean.layers.clear();
    mean.rgb = denoiser.denoise(sum.rgb, layers, static_cast<double>(sum.sampleCount));
    mean.sampleCount = 1;
    return mean;
}

} // namespace still
