#include "tools/still/denoisedPicture.h"

#include "tools/denoise/denoiser.h"

#include <chrono>

namespace still {

SumImage denoisedPicture(const SumImage& sum, const denoise::FeatureLayers& layers, double& seconds)
{
    const auto start = std::chrono::steady_clock::now();
    SumImage mean = sum;
    denoise::Denoiser denoiser;
    mean.rgb = denoiser.denoise(sum.rgb, layers, static_cast<double>(sum.sampleCount));
    mean.sampleCount = 1;
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return mean;
}

} // namespace still
