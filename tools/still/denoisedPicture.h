// The denoiser as the commands use it: a sum and its feature layers in, the
// picture to write out or show. Every place that makes a denoised picture
// comes here: the end of a render, a stopped or resumed run, merge, and a
// preview drawn while rendering.
#pragma once

#include "tools/denoise/denoiser.h"
#include "tools/denoise/featureLayers.h"
#include "tools/still/imageFiles/sumImage.h"

namespace still {

// The denoised mean, as a sum of one sample (the PNG writer and the present
// pass divide by the count), with the sum's size and samples. Needs a
// current GL context, which `denoiser` was made in; a caller that denoises
// again and again (a preview) keeps one denoiser. Pixels whose sums are not
// all finite are left out of the filter and filled from their neighbours;
// how many, if any, is said on stderr.
SumImage denoisedPicture(const SumImage& sum, const denoise::FeatureLayers& layers, denoise::Denoiser& denoiser);

// The same with a denoiser of its own; adds the seconds it took to
// `seconds`.
SumImage denoisedPicture(const SumImage& sum, const denoise::FeatureLayers& layers, double& seconds);

} // namespace still
