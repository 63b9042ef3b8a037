// Sums as OpenEXR files, through the OpenEXR library: a scanline image of
// FLOAT channels, ZIP-compressed when written, with the range and count of the
// samples summed as attributes, the range the run was asked for and the
// program that wrote the file. Any compression OpenEXR knows is read.
//
// What a viewer shows holds the picture: R, G, B the mean of the samples (or
// the denoised mean, with the mean then under raw.R/G/B), and every layer a
// compositor shows (albedo.R, normal.X...) its mean. The exact float sums
// that merge and --resume add to sit beside them under rezuro.sum. (the
// picture's as rezuro.sum.R/G/B, a layer's as rezuro.sum.albedo.R...), since
// a mean times the count is not the sum to the last bit. Channels under
// rezuro. that only rezuro-still reads (rezuro.distance...) are kept as sums
// under their own names. Files written before the means were shown hold the
// sums in R, G, B and in every layer, and have no rezuro.sum. channel: both
// are read, and the newer is always written.
#pragma once

#include "tools/still/imageFiles/sumImage.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace still {

// The attributes that mark a file as a sum of ours.
inline constexpr std::string_view sampleRangeAttribute = "rezuroSampleRange"; // v2i: first, last
inline constexpr std::string_view sampleCountAttribute = "rezuroSampleCount"; // int
// Optional: the samples the run was asked for (first, last), and which
// program wrote the file (what its --version says).
inline constexpr std::string_view askedRangeAttribute = "rezuroAskedSampleRange"; // v2i: first, last
inline constexpr std::string_view versionAttribute = "rezuroVersion";             // string

// The channels of the exact sums of what a viewer shows: this, then the
// channel's own name. A file with any of them keeps its sums there.
inline constexpr std::string_view exactSumPrefix = "rezuro.sum.";
// The layer of channels that only rezuro-still reads, stored as sums.
inline constexpr std::string_view ownLayerPrefix = "rezuro.";
// With a denoised picture in R, G, B: the mean before denoising.
inline constexpr std::string_view rawPicturePrefix = "raw.";

// What versionAttribute holds in every file this program writes.
std::string sumWriterVersion();

// What a sum file holds, known from its header alone.
struct SumHeader {
    int width = 0;
    int height = 0;
    std::int64_t firstSample = 0;
    std::int64_t lastSample = 0;
    std::int64_t sampleCount = 0;
    std::int64_t askedFirstSample = 0; // 0 and 0: not recorded
    std::int64_t askedLastSample = 0;
    std::string version;             // "" when not recorded
    std::vector<std::string> layers; // the sums' layer names (as SumImage names them), sorted
    // The sums are in rezuro.sum. channels and what a viewer shows is their
    // mean; false for a file from before, whose shown channels are the sums.
    bool exactSumChannels = false;
};

enum class ExrCompression { zip, none };

// Writes file in place (callers wanting all-or-nothing write a temporary
// file). denoised: the picture to show in R, G, B instead of the mean (red,
// green, blue per pixel, top row first), which then goes to raw.R/G/B; empty
// for none. Throws ImageFileError naming the file, with the system's reason
// (a full disk, the file-size limit) as its reason().
void writeSumExr(const std::filesystem::path& file, const SumImage& image,
                 ExrCompression compression = ExrCompression::zip, std::span<const float> denoised = {});

// Reads only the header. Throws ImageFileError saying why the file is not a
// sum of ours (not a regular file, not a single-part scanline OpenEXR file,
// a damaged header, no R, G, B, no attributes...). A file larger than
// largestSumSide, or declaring more pixels than its length can hold, is
// refused before anything is sized by its header, so that a crafted file
// cannot make the reader take more memory than a true one would.
SumHeader readSumHeader(const std::filesystem::path& file);

// A sum of header's size and layers, all zero, with no samples yet.
SumImage emptySumLike(const SumHeader& header);

// Adds the pixels of file, whose header is header, into sum, which has the same
// size and layers; holds one file's pixels meanwhile. Sample figures untouched.
void addSumPixels(const std::filesystem::path& file, const SumHeader& header, SumImage& sum);

// The whole file: header and pixels.
SumImage readSumExr(const std::filesystem::path& file);

} // namespace still
