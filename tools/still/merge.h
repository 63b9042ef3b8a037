// Adding sums rendered in separate runs into one.
#pragma once

#include "tools/still/imageFiles/sumImage.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace still {

struct MergedSum {
    SumImage sum;
    // Sample ranges (first, last) that no file holds, between the first and
    // the last sample.
    std::vector<std::pair<std::int64_t, std::int64_t>> missing;
};

// Reads every file's header before any pixels and refuses, naming the files,
// what is not a sum of ours, sizes or layers that differ, sample ranges that
// overlap, and (unless allowGaps) samples missing between them. Then adds the
// files one at a time, in the order of their samples, so that memory holds
// the sum and one file's pixels. Throws an error, having read no pixels, when
// the files do not fit together.
MergedSum mergeSumFiles(std::span<const std::filesystem::path> files, bool allowGaps);

// Throws an error when out is one of files, by identity rather than by name
// (through a link, a hard link or another spelling of the path): a merge
// must never write over a part it reads.
void refuseOutputAmongInputs(const std::filesystem::path& out, std::span<const std::filesystem::path> files);

// "3-9, 12": sample ranges as people write them.
std::string rangesText(std::span<const std::pair<std::int64_t, std::int64_t>> ranges);

} // namespace still
