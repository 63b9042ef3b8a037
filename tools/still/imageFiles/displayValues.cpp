/*
 * The picture is turned into display values by dividing each red, green or blue sum by
 * sampleCount, raising that mean to 1/2.2, clamping it to 1 and scaling by 255 for bytes or 65535
 * for words.
 */
#include "tools/still/imageFiles/sumImage.h"

#include <algorithm>
#include <cmath>

namespace still {
namespace {

template <typename Value>
std::vector<Value> displayValues(const SumImage& image, float most)
{
    std::vector<Value> values(image.rgb.size());
    const float count = static_cast<float>(image.sampleCount);
    std::transform(image.rgb.begin(), image.rgb.end(), values.begin(), [count, most](float sum) {
        const float average = sum / count;
        // A negative or not-a-number average has no power; the colour buffer
        // would show it black.
        if (!(average > 0.0f)) {
            return Value{0};
        }
        // For example, a mean of 0.5 becomes about 0.73, and 186 as a byte.
        const float shown = std::min(std::pow(average, 1.0f / 2.2f), 1.0f);
        return static_cast<Value>(std::lround(shown * most));
    });
    return values;
}

} // namespace

std::vector<std::uint8_t> displayBytes(const SumImage& image) { return displayValues<std::uint8_t>(image, 255.0f); }

std::vector<std::uint16_t> displayWords(const SumImage& image)
{
    return displayValues<std::uint16_t>(image, 65535.0f);
}

} // namespace still
