// A rendered result: per pixel the sum of a run of samples, and which samples.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace still {

// One channel beyond the picture, summed over the same samples: a layered
// name (with a dot) such as "albedo.R", one float per pixel, the top row first.
struct SumPlane {
    std::string name;
    std::vector<float> values;
};

// The largest side of a picture rezuro-still renders, and so of a sum it reads.
inline constexpr int largestSumSide = 16384;

struct SumImage {
    int width = 0;
    int height = 0;
    // The samples summed are numbered firstSample..lastSample. A merge of runs
    // that leave a gap holds fewer than that, so the count is kept apart.
    std::int64_t firstSample = 0;
    std::int64_t lastSample = 0;
    std::int64_t sampleCount = 0;
    // The samples the run was asked for, askedFirstSample..askedLastSample,
    // which hold the samples summed; both 0 when not known (files written
    // before they were recorded, and merges of such files).
    std::int64_t askedFirstSample = 0;
    std::int64_t askedLastSample = 0;
    // Red, green, blue per pixel, the top row of the picture first.
    std::vector<float> rgb;
    // Further channels, carried and added like rgb; sorted by name.
    std::vector<SumPlane> layers;

    std::size_t pixelCount() const { return static_cast<std::size_t>(width) * static_cast<std::size_t>(height); }
};

// A file that cannot be read or written as asked; the message names the file.
class ImageFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    ImageFileError(const std::string& message, std::string reason)
        : std::runtime_error(message), reason_(std::move(reason))
    {
    }

    // Why, without the file's name (such as the system's "No space left on
    // device"), so that a caller writing under a temporary name can name the
    // file the user asked for; empty when the message is all there is.
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

// "cannot write FILE: reason", with the reason kept apart.
inline ImageFileError cannotWrite(const std::string& file, const std::string& reason)
{
    return ImageFileError("cannot write " + file + ": " + reason, reason);
}

// The picture as the present pass shows it: sum / count, raised to 1/2.2,
// clamped to 0..1, rounded to 8 bits; red, green, blue, top row first.
std::vector<std::uint8_t> displayBytes(const SumImage& image);
// The same at 16 bits (0..65535), for pictures that are graded further.
std::vector<std::uint16_t> displayWords(const SumImage& image);

} // namespace still
