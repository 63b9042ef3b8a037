/*
 * Denoises a sum into a one-sample picture and warns first about pixels the denoiser had to leave
 * out; the second form makes its own denoiser and times the whole call.
 */
#include "tools/still/denoisedPicture.h"

#include "tools/still/consoleReport.h"

#include <chrono>
#include <cstdio>

namespace still {

SumImage denoisedPicture(const SumImage& sum, const denoise::FeatureLayers& layers, denoise::Denoiser& denoiser)
{
    // Counted only to word the warning: 1 gives "1 pixel of the sum holds … left it out", 3 gives
    // "3 pixels … hold … left them out".
    const std::size_t ignored = denoise::nonFinitePixels(sum.rgb, layers);
    if (ignored > 0) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "%zu pixel%s of the sum hold%s values that are not finite (NaN or infinity); the denoiser "
                      "left %s out and filled %s from the pixels around",
                      ignored, ignored == 1 ? "" : "s", ignored == 1 ? "s" : "", ignored == 1 ? "it" : "them",
                      ignored == 1 ? "it" : "them");
        sayWarning(text);
    }
    // The copy keeps size and sample range; the layers are dropped and the count becomes 1, so
    // dividing by it leaves the mean unchanged.
    SumImage mean = sum;
    mean.layers.clear();
    mean.rgb = denoiser.denoise(sum.rgb, layers, static_cast<double>(sum.sampleCount));
    mean.sampleCount = 1;
    return mean;
}

SumImage denoisedPicture(const SumImage& sum, const denoise::FeatureLayers& layers, double& seconds)
{
    const auto start = std::chrono::steady_clock::now();
    denoise::Denoiser denoiser;
    SumImage mean = denoisedPicture(sum, layers, denoiser);
    // Added, not assigned, so a caller can total several calls; the time includes making the
    // denoiser.
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return mean;
}

} // namespace still
