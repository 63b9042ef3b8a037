// The command line of rezuro-still: what the user typed, each value checked
// on its own, and the usage text. What a render then does is decided once
// from these options by the render plan.
#pragma once

#include "tools/still/resultFiles.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace still {

struct RenderOptions {
    int width = 1920;
    int height = 1080;
    std::int64_t samples = 0;  // set from the program's limits by the parser
    double seconds = 0.0;      // likewise; infinity for no limit
    std::int64_t firstSample = 1;
    // Which of the above the command line gave (a resumed file gives the rest).
    bool sizeGiven = false;
    bool firstSampleGiven = false;
    bool samplesGiven = false;
    std::optional<std::filesystem::path> out;
    // Go on from the sum of this same render kept in --out (or beside it).
    bool continueFromOut = false;
    std::optional<std::filesystem::path> dumpTextures;
    std::optional<std::filesystem::path> resume;
    double checkpointMinutes = 10.0; // 0: never
    int pngBits = 8;
    bool quiet = false;
    // Denoise the picture before writing it (PNG output only).
    bool denoise = false;
    // Draw the feature layers into the sums written (EXR, and a denoised
    // PNG's partial sum).
    bool layers = true;
};

struct MergeOptions {
    std::vector<std::filesystem::path> inputs;
    std::filesystem::path out;
    bool allowGaps = false;
    // Denoise the merged picture (PNG output of files with the layers).
    bool denoise = false;
    int pngBits = 8;
    bool quiet = false;
};

enum class Command { render, merge, help };

struct CommandLine {
    Command command = Command::render;
    RenderOptions render;
    MergeOptions merge;
};

// args excludes the program name. Throws UsageError with a one-line reason.
CommandLine parseCommandLine(std::span<const std::string_view> args);

std::string usageText();

} // namespace still
