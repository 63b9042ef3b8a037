/*
 * Merges sum files rendered in separate runs. Every header is read first; the sizes and layers
 * must agree, and the parts are sorted by first sample. Overlapping ranges are refused, and so are
 * missing samples unless allowGaps. Only then are the pixels added, one file at a time, into a sum
 * shaped by the first header. Part pairs each path with its header so messages can name the files.
 * rangesText writes the missing ranges for messages and reports, and refuseOutputAmongInputs is
 * for callers to run before writing.
 */
#include "tools/still/merge.h"

#include "tools/still/errors.h"
#include "tools/still/featureChannels.h"
#include "tools/still/imageFiles/exrFile.h"

#include <algorithm>
#include <string>
#include <tuple>

namespace still {
namespace {

struct Part {
    std::filesystem::path file;
    SumHeader header;
};

std::string rangeOf(const SumHeader& header)
{
    return std::to_string(header.firstSample) + "-" + std::to_string(header.lastSample);
}

std::string sizeOf(const SumHeader& header)
{
    return std::to_string(header.width) + "x" + std::to_string(header.height);
}

std::string layersOf(const SumHeader& header)
{
    if (header.layers.empty()) {
        return "no layers";
    }
    // A known feature set is described by name; any other layers are listed one by one, separated
    // by spaces.
    if (const std::optional<FeatureSet> set = featureSetOf(header.layers)) {
        return *set == FeatureSet::today
                   ? "feature layers"
                   : "the earlier feature layers, without " + laterLayersThan(*set, FeatureSet::today);
    }
    std::string text;
    for (const std::string& name : header.layers) {
        if (!text.empty()) {
            text += ' ';
        }
        text += name;
    }
    return text;
}

void checkSameShape(std::span<const Part> parts)
{
    const Part& first = parts.front();
    // Each part is compared with the first, so every pair of parts agrees once the loop ends.
    for (const Part& part : parts.subspan(1)) {
        if (part.header.width != first.header.width || part.header.height != first.header.height) {
            throw StillError("cannot merge " + first.file.string() + " (" + sizeOf(first.header) + ") with " +
                             part.file.string() + " (" + sizeOf(part.header) + "): the sizes differ");
        }
        const std::optional<FeatureSet> partSet = featureSetOf(part.header.layers);
        const std::optional<FeatureSet> firstSet = featureSetOf(first.header.layers);
        // When either list is no known feature set, only the exact comparison below applies.
        if (partSet && firstSet && *partSet != *firstSet) {
            // Merged on the common channels, the later parts would lose
            // layers without a word (and their denoising what it reads in
            // them); refused, saying what to do, and nothing is lost.
            const bool firstEarlier = *firstSet < *partSet;
            const Part& earlier = firstEarlier ? first : part;
            const Part& later = firstEarlier ? part : first;
            throw StillError("cannot merge " + earlier.file.string() + " (written by an earlier rezuro-still, without " +
                             laterLayersThan(std::min(*firstSet, *partSet), std::max(*firstSet, *partSet)) +
                             ") with " + later.file.string() +
                             " (with them): merge the earlier files with each other and the later ones with each "
                             "other, or render the earlier files' samples again with this rezuro-still to merge them "
                             "all");
        }
        // The exact comparison counts names and their order.
        if (part.header.layers != first.header.layers) {
            throw StillError("cannot merge " + first.file.string() + " (" + layersOf(first.header) + ") with " +
                             part.file.string() + " (" + layersOf(part.header) +
                             "): the layers differ (render every part with the layers, or every part "
                             "with --no-layers)");
        }
    }
}

// The samples the parts were asked for, together, when every part records
// them and they form one range (0, 0 otherwise): a merge of parts that
// stopped early still says what the whole render was asked for.
std::pair<std::int64_t, std::int64_t> askedUnion(std::vector<Part> parts)
{
    // parts is taken by value, so sorting by asked first sample leaves the caller's order, sorted
    // by firstSample, as it was.
    std::sort(parts.begin(), parts.end(),
              [](const Part& a, const Part& b) { return a.header.askedFirstSample < b.header.askedFirstSample; });
    std::pair<std::int64_t, std::int64_t> range{0, 0};
    for (const Part& part : parts) {
        const SumHeader& header = part.header;
        // A part that records nothing (askedLastSample 0), or a gap, makes the union unknown.
        // Asked 1-50 and 51-100 give 1-100; 1-50 and 60-100 give 0, 0. Overlapping asked ranges
        // simply join. While range.second is 0, no part has been taken yet.
        if (header.askedLastSample == 0 || (range.second != 0 && header.askedFirstSample > range.second + 1)) {
            return {0, 0};
        }
        range.first = range.second == 0 ? header.askedFirstSample : range.first;
        range.second = std::max(range.second, header.askedLastSample);
    }
    return range;
}

} // namespace

std::string rangesText(std::span<const std::pair<std::int64_t, std::int64_t>> ranges)
{
    std::string text;
    for (const auto& [first, last] : ranges) {
        // Each range after the first is preceded by ", ".
        text += text.empty() ? "" : ", ";
        text += std::to_string(first);
        if (last != first) {
            text += '-';
            text += std::to_string(last);
        }
    }
    return text;
}

void refuseOutputAmongInputs(const std::filesystem::path& out, std::span<const std::filesystem::path> files)
{
    for (const auto& file : files) {
        // The same device and inode (on Windows, volume and file index);
        // false when either does not exist yet.
        std::error_code error;
        // Any error counts as not the same file, so nothing is refused for it.
        if (std::filesystem::equivalent(out, file, error)) {
            throw StillError("cannot merge into " + out.string() + ": it is " +
                             (out == file ? std::string("one of the files merged") : "the same file as " + file.string()) +
                             " (write the merge to a new file)");
        }
    }
}

MergedSum mergeSumFiles(std::span<const std::filesystem::path> files, bool allowGaps)
{
    if (files.empty()) {
        throw StillError("nothing to merge");
    }
    std::vector<Part> parts;
    for (const auto& file : files) {
        // Only headers are read here, so a refusal below costs no pixel reading.
        parts.push_back({file, readSumHeader(file)});
    }
    // Runs before sorting, so "first" in its messages is the first file given.
    checkSameShape(parts);

    // Sorted by first sample, two ranges overlap exactly when some range
    // starts before the end of the one sorted before it.
    std::sort(parts.begin(), parts.end(),
              [](const Part& a, const Part& b) { return a.header.firstSample < b.header.firstSample; });
    MergedSum merged;
    std::vector<std::string> gapsInside;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const SumHeader& header = parts[i].header;
        // A part with samples 1-100 but a sampleCount of 90 lacks 10 of them.
        if (header.sampleCount < header.lastSample - header.firstSample + 1) {
            gapsInside.push_back(parts[i].file.string() + " lacks " +
                                 std::to_string(header.lastSample - header.firstSample + 1 - header.sampleCount) +
                                 " of samples " + rangeOf(header));
        }
        if (i == 0) {
            continue;
        }
        const Part& before = parts[i - 1];
        // Parts 1-50 and 50-80 overlap at sample 50.
        if (header.firstSample <= before.header.lastSample) {
            throw StillError("cannot merge " + before.file.string() + " (samples " + rangeOf(before.header) +
                             ") with " + parts[i].file.string() + " (samples " + rangeOf(header) +
                             "): the sample ranges overlap");
        }
        // Parts 1-50 and 61-80 leave 51-60 missing.
        if (header.firstSample > before.header.lastSample + 1) {
            merged.missing.emplace_back(before.header.lastSample + 1, header.firstSample - 1);
        }
    }
    if (!allowGaps && (!merged.missing.empty() || !gapsInside.empty())) {
        // The message lists the gaps between files first, then the gaps inside each file, joined
        // by "; ".
        std::string what;
        if (!merged.missing.empty()) {
            what = "samples " + rangesText(merged.missing) + " are in none of the files";
        }
        for (const std::string& inside : gapsInside) {
            if (!what.empty()) {
                what += "; ";
            }
            what += inside;
        }
        throw StillError("cannot merge: " + what + " (--allow-gaps merges them anyway)");
    }

    merged.sum = emptySumLike(parts.front().header);
    merged.sum.firstSample = parts.front().header.firstSample;
    // The range runs from the earliest first sample to the latest last sample, gaps included.
    // sampleCount sums the parts' counts, so a merge with gaps holds fewer samples than its range
    // spans.
    merged.sum.lastSample = parts.back().header.lastSample;
    std::tie(merged.sum.askedFirstSample, merged.sum.askedLastSample) = askedUnion(parts);
    for (const Part& part : parts) {
        // Files are added in sample order, one file's pixels at a time.
        addSumPixels(part.file, part.header, merged.sum);
        merged.sum.sampleCount += part.header.sampleCount;
    }
    return merged;
}

} // namespace still
