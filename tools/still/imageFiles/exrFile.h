// Sums as OpenEXR files, through the OpenEXR library: a scanline image with
// the sum in FLOAT channels R, G, B (and any layered channels such as
// "albedo.R"), ZIP-compressed when written, with the range and count of the
// samples summed as attributes, the range the run was asked for and the
// program that wrote the file. Any compression OpenEXR knows is read.
#pragma once

#include "tools/still/imageFiles/sumImage.h"

#include <cstdint>
#include <filesystem>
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
    std::vector<std::string> layers; // the layered channel names, sorted
};

enum class ExrCompression { zip, none };

// Writes file in place (callers wanting all-or-nothing write a temporary
// file). Throws ImageFileError naming the file, with the system's reason
// (a full disk, the file-size limit) as its reason().
void writeSumExr(const std::filesystem::path& file, const SumImage& image,
                 ExrCompression compression = ExrCompression::zip);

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
