#include "tools/still/featureChannels.h"

#include <algorithm>
#include <string_view>

namespace still {
namespace {

// Where each channel lives in FeatureLayers: which plane, which of its four floats.
enum class Plane { albedo, normal, moment, gloss, mixture };

struct FeatureChannel {
    const char* name;
    Plane plane;
    int offset;
};

// Sorted by name.
constexpr FeatureChannel featureChannels[] = {
    {"albedo.B", Plane::albedo, 2},
    {"albedo.G", Plane::albedo, 1},
    {"albedo.R", Plane::albedo, 0},
    {"normal.X", Plane::normal, 0},
    {"normal.Y", Plane::normal, 1},
    {"normal.Z", Plane::normal, 2},
    {"rezuro.distance", Plane::albedo, 3},
    {"rezuro.gloss.B", Plane::gloss, 2},
    {"rezuro.gloss.G", Plane::gloss, 1},
    {"rezuro.gloss.R", Plane::gloss, 0},
    {"rezuro.glossChance", Plane::mixture, 0},
    {"rezuro.glossMoment", Plane::mixture, 2},
    {"rezuro.glossy", Plane::gloss, 3},
    {"rezuro.moment.B", Plane::moment, 2},
    {"rezuro.moment.G", Plane::moment, 1},
    {"rezuro.moment.R", Plane::moment, 0},
    {"rezuro.moment.Y", Plane::mixture, 3},
    {"rezuro.smoke", Plane::mixture, 1},
    {"rezuro.surfaces", Plane::normal, 3},
};

// Whether a channel was drawn before the gloss and smoke layers were: files
// written then carry only these (the albedo, the normal, the distance, the
// surfaces and the colour moment), and still resume, merge and denoise.
bool isEarlierChannel(const FeatureChannel& channel)
{
    const std::string_view name = channel.name;
    return channel.plane != Plane::gloss && channel.plane != Plane::mixture && name != "rezuro.moment.Y";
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
    case Plane::moment:
        break;
    }
    return layers.moment;
}

} // namespace

const std::vector<std::string>& featureChannelNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const FeatureChannel& channel : featureChannels) {
            all.emplace_back(channel.name);
        }
        return all;
    }();
    return names;
}

std::vector<SumPlane> featureChannelsOf(const denoise::FeatureLayers& layers)
{
    const std::size_t pixels = static_cast<std::size_t>(layers.width) * static_cast<std::size_t>(layers.height);
    std::vector<SumPlane> planes;
    for (const FeatureChannel& channel : featureChannels) {
        const std::vector<float>& from = planeOf(layers, channel.plane);
        SumPlane plane{channel.name, std::vector<float>(pixels)};
        for (std::size_t i = 0; i < pixels; ++i) {
            plane.values[i] = from[i * denoise::FeatureLayers::channels + static_cast<std::size_t>(channel.offset)];
        }
        planes.push_back(std::move(plane));
    }
    return planes;
}

const std::vector<std::string>& earlierFeatureChannelNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> earlier;
        for (const FeatureChannel& channel : featureChannels) {
            if (isEarlierChannel(channel)) {
                earlier.emplace_back(channel.name);
            }
        }
        return earlier;
    }();
    return names;
}

bool areFeatureChannels(const std::vector<std::string>& names)
{
    return names == featureChannelNames() || names == earlierFeatureChannelNames();
}

namespace {

// Whether image's layers (sorted, as a sum keeps them) are exactly names.
bool layersAre(const SumImage& image, const std::vector<std::string>& names)
{
    return image.layers.size() == names.size() &&
           std::equal(names.begin(), names.end(), image.layers.begin(),
                      [](const std::string& name, const SumPlane& plane) { return plane.name == name; });
}

} // namespace

bool hasEarlierFeatureChannels(const SumImage& image)
{
    return layersAre(image, earlierFeatureChannelNames());
}

bool hasFeatureChannels(const SumImage& image)
{
    return layersAre(image, featureChannelNames()) || hasEarlierFeatureChannels(image);
}

void keepEarlierFeatureChannels(SumImage& image)
{
    const std::vector<std::string>& earlier = earlierFeatureChannelNames();
    std::erase_if(image.layers, [&earlier](const SumPlane& plane) {
        return std::find(earlier.begin(), earlier.end(), plane.name) == earlier.end();
    });
}

denoise::FeatureLayers featureLayersOf(const SumImage& image)
{
    denoise::FeatureLayers layers;
    layers.width = image.width;
    layers.height = image.height;
    const std::size_t pixels = image.pixelCount();
    const bool earlier = hasEarlierFeatureChannels(image);
    for (auto* plane : {&layers.albedo, &layers.normal, &layers.moment, &layers.gloss, &layers.mixture}) {
        // An earlier file's samples have no gloss layers: those planes stay
        // empty, and the denoiser takes every sample as diffuse.
        if (!(earlier && (plane == &layers.gloss || plane == &layers.mixture))) {
            plane->assign(pixels * denoise::FeatureLayers::channels, 0.0f);
        }
    }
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
