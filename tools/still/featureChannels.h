// The feature layers as channels of a sum file. Compositors and denoisers
// know albedo.R/G/B and normal.X/Y/Z; what only rezuro-still reads back (to
// resume a run with its layers, or to denoise it) sits under "rezuro.", a
// layer no other program claims: the first hit's distance, the number of
// samples that found a surface, the sum of each sample's colour squared, the
// samples whose path took the first surface's gloss (their colour and how
// many), the chance of that, and the smoke met on the first segment.
// Every channel is a sum over the file's samples, as the picture is.
// Files written before the gloss and smoke layers were drawn carry the
// earlier set (albedo, normal, distance, surfaces, moment.R/G/B); they are
// read as feature layers without the gloss planes.
#pragma once

#include "tools/denoise/featureLayers.h"
#include "tools/still/imageFiles/sumImage.h"

#include <string>
#include <vector>

namespace still {

// The channel names, sorted as a sum's layers are.
const std::vector<std::string>& featureChannelNames();

// The layers as planes named as above, sorted by name.
std::vector<SumPlane> featureChannelsOf(const denoise::FeatureLayers& layers);

// The earlier set's names, sorted likewise.
const std::vector<std::string>& earlierFeatureChannelNames();

// Whether names (sorted) are exactly the feature channels, of today or the earlier set.
bool areFeatureChannels(const std::vector<std::string>& names);

// Whether image carries exactly the feature layers, of today or the earlier set.
bool hasFeatureChannels(const SumImage& image);
// Whether it carries exactly the earlier set.
bool hasEarlierFeatureChannels(const SumImage& image);

// Drops from image every layer the earlier set lacks.
void keepEarlierFeatureChannels(SumImage& image);

// The layers of image, which hasFeatureChannels; the unused floats are zero.
// Of the earlier set: gloss and mixture empty (every sample diffuse).
denoise::FeatureLayers featureLayersOf(const SumImage& image);

} // namespace still
