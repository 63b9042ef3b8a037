/*
 * Maps the named per-pixel channels of a sum file onto the six planes of denoise::FeatureLayers. A
 * table records each channel's plane, its slot among the plane's floats and the feature set that
 * first drew it. From that table it builds the channel names of each set, recognises a file's set
 * by an exact match of its names, copies planes out into named SumPlanes and back in, and empties
 * planes newer than a set.
 */
#include "tools/still/featureChannels.h"

#include <algorithm>
#include <iterator>

namespace still {
namespace {

// Where each channel lives in FeatureLayers: which plane, which of its four floats.
enum class Plane { albedo, normal, moment, gloss, mixture, lit };

struct FeatureChannel {
    const char* name;
    Plane plane;
    int offset;
    FeatureSet since; // the first set that drew it
};

// Sorted by name.
constexpr FeatureChannel featureChannels[] = {
    {"albedo.B", Plane::albedo, 2, FeatureSet::first},
    {"albedo.G", Plane::albedo, 1, FeatureSet::first},
    {"albedo.R", Plane::albedo, 0, FeatureSet::first},
    {"normal.X", Plane::normal, 0, FeatureSet::first},
    {"normal.Y", Plane::normal, 1, FeatureSet::first},
    {"normal.Z", Plane::normal, 2, FeatureSet::first},
    {"rezuro.distance", Plane::albedo, 3, FeatureSet::first},
    {"rezuro.gloss.B", Plane::gloss, 2, FeatureSet::gloss},
    {"rezuro.gloss.G", Plane::gloss, 1, FeatureSet::gloss},
    {"rezuro.gloss.R", Plane::gloss, 0, FeatureSet::gloss},
    {"rezuro.glossChance", Plane::mixture, 0, FeatureSet::gloss},
    {"rezuro.glossMoment", Plane::mixture, 2, FeatureSet::gloss},
    {"rezuro.glossy", Plane::gloss, 3, FeatureSet::gloss},
    {"rezuro.lit", Plane::lit, 0, FeatureSet::today},
    {"rezuro.moment.B", Plane::moment, 2, FeatureSet::first},
    {"rezuro.moment.G", Plane::moment, 1, FeatureSet::first},
    {"rezuro.moment.R", Plane::moment, 0, FeatureSet::first},
    {"rezuro.moment.Y", Plane::mixture, 3, FeatureSet::gloss},
    {"rezuro.smoke", Plane::mixture, 1, FeatureSet::gloss},
    {"rezuro.surfaces", Plane::normal, 3, FeatureSet::first},
};

// Kept in order: featureChannelNames makes one list per entry and indexes it by the set's value,
// and comparisons with < treat each later set as holding all of an earlier one's channels.
constexpr FeatureSet featureSets[] = {FeatureSet::first, FeatureSet::gloss, FeatureSet::today};
constexpr Plane allPlanes[] = {Plane::albedo, Plane::normal, Plane::moment, Plane::gloss, Plane::mixture, Plane::lit};

// The set that first drew a plane: that of its first channel.
FeatureSet planeSince(Plane plane)
{
    // Starts at the latest set and takes the earliest channel: albedo gives first, gloss and
    // mixture give gloss, lit gives today.
    FeatureSet since = FeatureSet::today;
    for (const FeatureChannel& channel : featureChannels) {
        if (channel.plane == plane) {
            since = std::min(since, channel.since);
        }
    }
    return since;
}

template <typename Layers>
auto& planeOf(Layers& layers, Plane plane)
{
    switch (plane) {
    case Plane::albedo:
        return layers.albedo;
    case Plane::normal:
        return layers.normal;
    case Plane::gloss:
        return layers.gloss;
    case Plane::mixture:
        return layers.mixture;
    case Plane::lit:
        return layers.lit;
    case Plane::moment:
        break;
    }
    // The moment case breaks to this return so that every path returns the same reference type;
    // the template serves const and non-const layers alike.
    return layers.moment;
}

} // namespace

const std::vector<std::string>& featureChannelNames(FeatureSet set)
{
    // Built once; each channel goes into every set from its own onward, in table order, so first
    // has 11 names, gloss 19 and today all 20.
    static const auto names = [] {
        std::vector<std::vector<std::string>> all(std::size(featureSets));
        for (const FeatureChannel& channel : featureChannels) {
            for (FeatureSet kept : featureSets) {
                if (channel.since <= kept) {
                    all[static_cast<std::size_t>(kept)].emplace_back(channel.name);
                }
            }
        }
        return all;
    }();
    return names[static_cast<std::size_t>(set)];
}

std::vector<SumPlane> featureChannelsOf(const denoise::FeatureLayers& layers)
{
    const std::size_t pixels = static_cast<std::size_t>(layers.width) * static_cast<std::size_t>(layers.height);
    std::vector<SumPlane> planes;
    for (const FeatureChannel& channel : featureChannels) {
        const std::vector<float>& from = planeOf(layers, channel.plane);
        // An empty plane, from a set that did not draw it or one cleared by keepFeaturePlanes,
        // writes no channels, so the names written match that set.
        if (from.empty()) {
            continue;
        }
        SumPlane plane{channel.name, std::vector<float>(pixels)};
        for (std::size_t i = 0; i < pixels; ++i) {
            // The planes interleave channels floats a pixel; for example rezuro.distance at pixel
            // 2 reads albedo[2 * channels + 3].
            plane.values[i] = from[i * denoise::FeatureLayers::channels + static_cast<std::size_t>(channel.offset)];
        }
        planes.push_back(std::move(plane));
    }
    return planes;
}

std::optional<FeatureSet> featureSetOf(const std::vector<std::string>& names)
{
    for (FeatureSet set : featureSets) {
        // The names must match in count and in order; a file with an extra, missing or reordered
        // name matches no set.
        if (names == featureChannelNames(set)) {
            return set;
        }
    }
    return std::nullopt;
}

std::optional<FeatureSet> featureSetOf(const SumImage& image)
{
    std::vector<std::string> names;
    for (const SumPlane& plane : image.layers) {
        names.push_back(plane.name);
    }
    return featureSetOf(names);
}

bool areFeatureChannels(const std::vector<std::string>& names)
{
    return featureSetOf(names).has_value();
}

bool hasFeatureChannels(const SumImage& image)
{
    return featureSetOf(image).has_value();
}

std::string laterLayersThan(FeatureSet earlier, FeatureSet later)
{
    std::string text;
    // From first to today this gives "the gloss layers and the layer of samples that brought
    // light"; from a set to itself or to an earlier set it gives an empty string.
    if (earlier < FeatureSet::gloss && later >= FeatureSet::gloss) {
        text = "the gloss layers";
    }
    if (earlier < FeatureSet::today && later >= FeatureSet::today) {
        text += std::string(text.empty() ? "" : " and ") + "the layer of samples that brought light";
    }
    return text;
}

void keepFeaturePlanes(denoise::FeatureLayers& layers, FeatureSet set)
{
    for (Plane plane : allPlanes) {
        if (planeSince(plane) > set) {
            planeOf(layers, plane).clear();
        }
    }
}

denoise::FeatureLayers featureLayersOf(const SumImage& image)
{
    denoise::FeatureLayers layers;
    layers.width = image.width;
    layers.height = image.height;
    const std::size_t pixels = image.pixelCount();
    // Names matching no set are treated as today, so every plane is made.
    const FeatureSet set = featureSetOf(image).value_or(FeatureSet::today);
    for (Plane plane : allPlanes) {
        // A plane the file's set did not draw stays empty.
        if (planeSince(plane) <= set) {
            planeOf(layers, plane).assign(pixels * denoise::FeatureLayers::channels, 0.0f);
        }
    }
    // Each named plane is scattered into its slot by looking its name up in the table; slots the
    // file lacks keep the zeros set above.
    for (const SumPlane& plane : image.layers) {
        const auto channel = std::find_if(std::begin(featureChannels), std::end(featureChannels),
                                          [&plane](const FeatureChannel& c) { return plane.name == c.name; });
        std::vector<float>& into = planeOf(layers, channel->plane);
        for (std::size_t i = 0; i < pixels; ++i) {
            into[i * denoise::FeatureLayers::channels + static_cast<std::size_t>(channel->offset)] = plane.values[i];
        }
    }
    return layers;
}

} // namespace still
