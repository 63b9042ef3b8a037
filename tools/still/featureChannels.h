// The feature layers as channels of a sum file. Compositors and denoisers
// know albedo.R/G/B and normal.X/Y/Z; what only rezuro-still reads back (to
// resume a run with its layers, or to denoise it) sits under "rezuro.", a
// layer no other program claims: the first hit's distance, the number of
// samples that found a surface, the sum of each sample's colour squared, the
// samples whose path took the first surface's gloss (their colour and how
// many), the chance of that, the smoke met on the first segment, and the
// number of samples that brought any light.
// Every channel is a sum over the file's samples, as the picture is.
// Files written by an earlier rezuro-still carry the set it drew (see
// FeatureSet); they are read as feature layers without the later planes.
#pragma once

#include "tools/denoise/featureLayers.h"
#include "tools/still/imageFiles/sumImage.h"

#include <optional>
#include <string>
#include <vector>

namespace still {

// The sets of channels rezuro-still has drawn, each holding the one before:
// first the albedo, normal, distance, surfaces and moment.R/G/B; then the
// gloss and smoke layers; today also the samples that brought light.
enum class FeatureSet { first, gloss, today };

// A set's channel names, sorted as a sum's layers are.
const std::vector<std::string>& featureChannelNames(FeatureSet set = FeatureSet::today);

// The layers as planes named as above, sorted by name; an empty plane gives none.
std::vector<SumPlane> featureChannelsOf(const denoise::FeatureLayers& layers);

// Which set names (sorted) are exactly, if any.
std::optional<FeatureSet> featureSetOf(const std::vector<std::string>& names);
// Which set image's layers are exactly, if any.
std::optional<FeatureSet> featureSetOf(const SumImage& image);

// Whether names (sorted) are exactly the feature channels of some set.
bool areFeatureChannels(const std::vector<std::string>& names);
// Whether image carries exactly the feature layers of some set.
bool hasFeatureChannels(const SumImage& image);

// What a set's files lack of a later set's layers, as a merge names it.
std::string laterLayersThan(FeatureSet earlier, FeatureSet later);

// Empties every plane of layers that set lacks (each plane belongs to one set).
void keepFeaturePlanes(denoise::FeatureLayers& layers, FeatureSet set);

// The layers of image, which hasFeatureChannels; the unused floats are zero.
// Planes its set lacks are empty: without gloss and mixture every sample
// counts as diffuse, without lit no pixel is known to be black.
denoise::FeatureLayers featureLayersOf(const SumImage& image);

} // namespace still
