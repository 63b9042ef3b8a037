// The denoised picture of a sum with its feature layers, for every place
// that shows or writes one: the end of a render, a stopped or resumed run,
// merge, and a preview drawn while rendering.
#pragma once

#include "tools/denoise/denoiser.h"
#include "tools/still/imageFiles/sumImage.h"

namespace still {

// The denoised mean as a sum of one sample (as the PNG writer and the
// present pass expect one), with the sum's size and samples. Needs a current
// GL context, which `denoiser` was made in; a caller that denoises again and
// again (a preview) keeps one denoiser. Pixels whose sums are not all finite
// are left out of the filter and filled from their neighbours; how many, if
// any, is said on stderr.
SumImage denoisedPicture(const SumImage& sum, const denoise::FeatureLayers& layers, denoise::Denoiser& denoiser);

} // namespace still
