// Progress of a render on standard error: a bar that redraws itself on a
// terminal, one plain line per sample otherwise, nothing when quiet.
#pragma once

#include "tools/still/renderEvents.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace still {

// Samples are per pixel throughout: "samples/s" is samples per pixel per second.
struct ProgressFigures {
    double samplesDone = 0.0; // whole samples plus the finished part of the current one
    std::int64_t samplesWanted = 0;
    double seconds = 0.0;     // since rendering began
    double secondsAllowed = 0.0;
    double samplesAtStart = 0.0; // held before this run began (a resumed sum)

    double samplesPerSecond() const;
    // Whichever limit comes first; negative while no estimate is possible.
    double secondsLeft() const;
    // 0 to 1, by the same limit.
    double fraction() const;
};

std::string formatDuration(double seconds);
// "3.2 samples/s", the one way a rate is written.
std::string rateText(double samplesPerSecond);
// One line for a terminal, fitted into columns characters.
std::string formatBar(const ProgressFigures& figures, int columns);
// The line logged when a whole sample is done; firstSample numbers the samples.
std::string formatSampleLine(const ProgressFigures& figures, std::int64_t firstSample);

enum class ProgressStyle { bar, lines, quiet };

// The style for standard error: a bar on a terminal, lines otherwise.
ProgressStyle progressStyleFor(bool quiet);

// The width of the terminal stream shows on: asked of the terminal, else
// $COLUMNS, else 80.
int terminalColumns(std::FILE* stream);

// Listens to a render: tileDone and sampleDone draw, ended closes the bar.
class ProgressReporter : public RenderListener {
public:
    // samplesAtStart: samples already summed (a resumed render).
    ProgressReporter(ProgressStyle style, std::FILE* stream, std::int64_t samplesWanted, double secondsAllowed,
                     std::int64_t firstSample, std::int64_t samplesAtStart = 0);
    ~ProgressReporter() override;
    ProgressReporter(const ProgressReporter&) = delete;
    ProgressReporter& operator=(const ProgressReporter&) = delete;

    // Part of a sample is done (after a tile); redraws the bar now and then.
    void tileDone(double samplesDone, double seconds) override;
    // A whole sample is done.
    void sampleDone(std::int64_t samplesDone, double seconds) override;
    // Ends the bar's line.
    void ended(const RenderOutcome&) override { finish(); }
    // Ends the bar's line, so that the warning that follows has a line of
    // its own; the next tile draws the bar again.
    void checkpointFailed(const std::filesystem::path&, const std::string&) override { finish(); }
    void finish();

private:
    void drawBar(const ProgressFigures& figures);

    ProgressStyle style_;
    std::FILE* stream_;
    std::int64_t samplesWanted_;
    double secondsAllowed_;
    std::int64_t firstSample_;
    std::int64_t samplesAtStart_;
    double lastDrawn_ = -1.0;
    bool barOpen_ = false;
    std::size_t barLength_ = 0;
};

} // namespace still
