// What one run of rezuro-still did, in figures a program reads: kept up to
// date while it renders or merges, and written as JSON in two places, the
// events of --progress json and the --stats file. Both take their figures
// from here, so that they always agree.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace still {

struct RunRecord {
    std::string command = "render"; // or "merge"
    // Whether the render or merge began: before, a run that fails has no
    // figures to give.
    bool begun = false;
    int width = 0;
    int height = 0;

    // Render: the finished sum is to hold samples firstSample to
    // firstSample + samplesAsked - 1, samplesAtStart of them resumed.
    std::int64_t firstSample = 0;
    std::int64_t samplesAsked = 0;
    std::int64_t samplesAtStart = 0;
    double secondsAllowed = std::numeric_limits<double>::infinity();

    // Whole samples in the sum so far, and the drawn part of the next one.
    std::int64_t samplesDone = 0;
    double sampleFraction = 0.0;
    // Seconds spent rendering (from the first tile) or merging; and since the
    // program started, set at the end.
    double seconds = 0.0;
    std::optional<double> runSeconds;
    // The range of the sum held at the end: first and last sample.
    std::optional<std::pair<std::int64_t, std::int64_t>> sumRange;

    // Previews written while rendering, and the seconds they took (reading
    // the sum back included), which `seconds` holds too.
    int previews = 0;
    double previewSeconds = 0.0;

    std::vector<std::filesystem::path> inputs; // merge
    std::optional<std::filesystem::path> out;
    std::vector<std::filesystem::path> files;  // written, in order

    // How the run ended ("done", "timeLimit", "stopped", "failed"; empty
    // while it runs), the stopping signal and the exit status.
    std::string ending;
    int signal = 0;
    std::optional<int> exitStatus;

    // Samples rendered per second by this run (resumed ones not counted),
    // and the camera paths that makes (one per pixel per sample); 0 while
    // nothing is rendered yet.
    double samplesPerSecond() const;
    double pathsPerSecond() const;
    // Until the run ends, by the sample count or the time limit; negative
    // while there is no estimate.
    double secondsLeft() const;
    // How far the run is, 0 to 1, by the same limits.
    double fraction() const;
};

// The figures every event and the stats file carry: command, size, sample
// range asked, samples done, time, speed and time left; the files, the ending
// and the exit status once known. Numbers that do not exist (no time limit,
// no estimate yet) are null.
nlohmann::ordered_json runFigures(const RunRecord& record);

// The --stats file: runFigures with the program, its version and commit, and
// the host that ran it.
nlohmann::ordered_json runStats(const RunRecord& record);

// The name of this machine, or "" when the system does not say.
std::string hostName();

// One line of JSON without a newline: invalid UTF-8 in names is replaced
// rather than refused.
std::string jsonLine(const nlohmann::ordered_json& value);

} // namespace still
