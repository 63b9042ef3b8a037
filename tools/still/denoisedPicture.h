// The denoiser as the commands use it: a sum and its feature layers in, the
// picture to write out.
#pragma once

#include "tools/denoise/featureLayers.h"
#include "tools/still/imageFiles/sumImage.h"

namespace still {

// The denoised mean, as a sum of one sample (the PNG writer divides by the
// count); adds the seconds it took to `seconds`. Needs a current GL context.
SumImage denoisedPicture(const SumImage& sum, const denoise::FeatureLayers& layers, double& seconds);

} // namespace still
