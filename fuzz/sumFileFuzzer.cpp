// A libFuzzer target for everything that reads a sum file a user hands in:
// the header checks and the pixels, as merge reads them (header first, then
// the pixels added into a sum) and as --resume reads them (the whole file,
// then the feature layers taken apart). Any crash, leak, out-of-bounds access
// or allocation past the run's limit is a fault; a refusal is the answer
// expected for almost every input.
#include "tools/still/errors.h"
#include "tools/still/featureChannels.h"
#include "tools/still/imageFiles/exrFile.h"
#include "tools/still/merge.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

// The readers take a path, so every input is written to this file first.
std::filesystem::path inputFile;

void removeInputFile()
{
    std::error_code ignored;
    std::filesystem::remove_all(inputFile.parent_path(), ignored);
}

bool writeInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* stream = std::fopen(inputFile.c_str(), "wb");
    if (stream == nullptr) {
        return false;
    }
    const bool written = std::fwrite(data, 1, size, stream) == size;
    return std::fclose(stream) == 0 && written;
}

void readAsMerge()
{
    const std::filesystem::path files[] = {inputFile};
    try {
        const still::MergedSum merged = still::mergeSumFiles(files, true);
        if (merged.sum.rgb.size() != merged.sum.pixelCount() * 3) {
            std::abort();
        }
    } catch (const still::ImageFileError&) {
    } catch (const still::StillError&) {
    }
}

void readAsResume()
{
    try {
        const still::SumImage sum = still::readSumExr(inputFile);
        if (sum.rgb.size() != sum.pixelCount() * 3) {
            std::abort();
        }
        for (const still::SumPlane& layer : sum.layers) {
            if (layer.values.size() != sum.pixelCount()) {
                std::abort();
            }
        }
        if (still::hasFeatureChannels(sum)) {
            (void)still::featureLayersOf(sum);
        }
    } catch (const still::ImageFileError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const auto folder =
        std::filesystem::temp_directory_path() / ("rezuro-sum-fuzz-" + std::to_string(static_cast<long>(getpid())));
    std::filesystem::create_directories(folder);
    inputFile = folder / "input.exr";
    std::atexit(removeInputFile);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!writeInput(data, size)) {
        std::abort();
    }
    readAsMerge();
    readAsResume();
    return 0;
}
