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

// How the progress shows on standard error: chosen by where it goes (a bar on
// a terminal, lines otherwise), or as asked: a bar, lines for a log, or one
// JSON object a line for programs.
enum class ProgressForm { automatic, bar, lines, json };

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
    // Keep nothing (to measure the speed); without it and --out, the render
    // plan picks a file.
    bool noOut = false;
    std::optional<std::filesystem::path> dumpTextures;
    std::optional<std::filesystem::path> resume;
    double checkpointMinutes = 10.0; // 0: never
    int pngBits = 8;
    bool quiet = false;
    // Denoise the picture before writing it (an EXR keeps the raw mean too).
    bool denoise = false;
    // With denoise: the raw picture also as this PNG.
    std::optional<std::filesystem::path> rawOut;
    // Draw the feature layers into the sums written (EXR, and a denoised
    // PNG's partial sum).
    bool layers = true;
    ProgressForm progress = ProgressForm::automatic;
    // Write the picture so far every previewSeconds (0: never).
    double previewSeconds = 0.0;
    // Where to write the run's figures as JSON at its end (none: nowhere).
    std::optional<std::filesystem::path> stats;
};

struct MergeOptions {
    std::vector<std::filesystem::path> inputs;
    std::filesystem::path out;
    bool allowGaps = false;
    // Denoise the merged picture (files with the layers; an EXR keeps the
    // raw mean too).
    bool denoise = false;
    // With denoise: the raw picture also as this PNG.
    std::optional<std::filesystem::path> rawOut;
    int pngBits = 8;
    bool quiet = false;
    ProgressForm progress = ProgressForm::automatic;
    std::optional<std::filesystem::path> stats;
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

// Whether args ask for --progress json, looked for before they are parsed so
// that an error in them is reported as JSON too.
bool asksForJsonProgress(std::span<const std::string_view> args);

} // namespace still
