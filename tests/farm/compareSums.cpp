// compare-sums --same|--close A.exr B.exr: whether two sums written by
// rezuro-still hold the same samples, read with OpenEXR directly. It compares
// the exact sums, in either layout (rezuro.sum.* beside the means, or the sums
// in R, G, B and the layers of files from before). --same wants every sum
// (picture and feature layers) equal bit for bit; --close allows the rounding
// of adding the same samples in another order. Both want the same size,
// layers, sample range and count. Exit 0 equal, 1 not (the first
// difference is printed), 2 wrong usage or a file that cannot be read.
#include "testFiles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

// The first difference between two planes, or "" when they agree.
std::string difference(const std::string& name, const std::vector<float>& a, const std::vector<float>& b,
                       bool exact)
{
    if (a.size() != b.size()) {
        return name + ": " + std::to_string(a.size()) + " values against " + std::to_string(b.size());
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const bool equal = exact ? std::memcmp(&a[i], &b[i], sizeof(float)) == 0
                                 : std::fabs(a[i] - b[i]) <= 1e-5f * std::max(1.0f, std::fabs(a[i]));
        if (!equal) {
            return name + " differs at value " + std::to_string(i) + ": " + std::to_string(a[i]) + " against " +
                   std::to_string(b[i]);
        }
    }
    return "";
}

std::string rangeText(const stilltest::ExrContents& sum)
{
    if (!sum.sampleRange || !sum.sampleCount) {
        return "no sample range";
    }
    return "samples " + std::to_string(sum.sampleRange->first) + "-" + std::to_string(sum.sampleRange->second) +
           " (" + std::to_string(*sum.sampleCount) + ")";
}

std::string compare(const stilltest::ExrContents& a, const stilltest::ExrContents& b, bool exact)
{
    if (a.width != b.width || a.height != b.height) {
        return "sizes differ: " + std::to_string(a.width) + "x" + std::to_string(a.height) + " against " +
               std::to_string(b.width) + "x" + std::to_string(b.height);
    }
    if (rangeText(a) != rangeText(b) || !a.sampleRange) {
        return "sample ranges differ: " + rangeText(a) + " against " + rangeText(b);
    }
    const auto names = [](const stilltest::ExrContents& sum) {
        std::vector<std::string> all;
        for (const auto& [name, values] : sum.sumLayers) {
            all.push_back(name);
        }
        return all;
    };
    if (names(a) != names(b)) {
        return "the layers differ";
    }
    if (auto found = difference("RGB", a.sumRgb, b.sumRgb, exact); !found.empty()) {
        return found;
    }
    for (const auto& [name, values] : a.sumLayers) {
        if (auto found = difference(name, values, b.sumLayers.at(name), exact); !found.empty()) {
            return found;
        }
    }
    return "";
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc == 4 ? argv[1] : "";
    if (mode != "--same" && mode != "--close") {
        std::cerr << "usage: compare-sums --same|--close A.exr B.exr\n";
        return 2;
    }
    stilltest::ExrContents a;
    stilltest::ExrContents b;
    try {
        a = stilltest::readExrWithOpenExr(argv[2]);
        b = stilltest::readExrWithOpenExr(argv[3]);
    } catch (const std::exception& error) {
        std::cerr << "compare-sums: " << error.what() << "\n";
        return 2;
    }
    const std::string found = compare(a, b, mode == "--same");
    if (!found.empty()) {
        std::cout << argv[2] << " and " << argv[3] << ": " << found << "\n";
        return 1;
    }
    std::cout << argv[2] << " and " << argv[3] << ": " << (mode == "--same" ? "the same bit for bit" : "equal up to rounding")
              << ", " << rangeText(a) << ", the picture and " << a.sumLayers.size() << " layers\n";
    return 0;
}
