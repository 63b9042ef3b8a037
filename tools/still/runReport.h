// The reports of one run that programs read, both made from one RunRecord:
// the JSON events on standard error (--progress json), one object a line,
// errors and warnings among them, and the --stats file written at the end.
// The program keeps one for the whole run, so that a run that fails still
// ends with an "end" event and its stats.
#pragma once

#include "tools/still/commandLine.h"
#include "tools/still/renderEvents.h"
#include "tools/still/runRecord.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace still {

class RunReport : public RenderListener {
public:
    RunReport() = default;
    // Puts the console's own error lines and the stop-signal texts back.
    ~RunReport() override;
    RunReport(const RunReport&) = delete;
    RunReport& operator=(const RunReport&) = delete;

    // From now on every line this program writes on standard error is a JSON
    // event: the progress, and errors, warnings and notices as events.
    void jsonOnStderr();
    bool json() const { return json_; }

    // What the run is: the command and its files. Fails, writing nothing,
    // when the stats file asked for cannot be written.
    void forRender(const RenderOptions& options);
    void forMerge(const MergeOptions& options);

    // A render's events: "start", "sample" after each whole sample,
    // "progress" within a long sample, "checkpoint", "preview", "stop".
    void started(const RenderPlan& plan) override;
    void tileDone(double samplesDone, double seconds) override;
    void sampleDone(std::int64_t samplesDone, double seconds) override;
    void checkpointWritten(const std::filesystem::path& file, const SumImage& sum) override;
    void previewWritten(const std::filesystem::path& file, const SumImage& sum, double seconds) override;
    void stopRequested(int signal) override;
    void ended(const RenderOutcome& outcome) override;
    void filesWritten(const std::vector<std::filesystem::path>& files) override;

    // A merge's: "start" once its files are known, then what it made.
    void mergeStarted();
    void mergeDone(const SumImage& sum, const std::vector<std::filesystem::path>& files);

    // The end of the run with the exit status it returns: writes the stats
    // file and the "end" event. Returns the status, or 1 when the stats file
    // could not be written (said as an error).
    int finish(int status);

    // A line for standard error as this run writes them (a JSON "error"
    // event, or the text itself), newline included: for what a signal
    // handler writes.
    std::string errorLine(const std::string& message) const;

    const RunRecord& record() const { return record_; }

    // The longest a long sample goes without a "progress" event, in seconds.
    static constexpr double progressInterval = 2.0;

private:
    void emit(const char* event, const nlohmann::ordered_json& extra = nlohmann::ordered_json::object());

    RunRecord record_;
    bool json_ = false;
    std::optional<std::filesystem::path> stats_;
    double lastEvent_ = 0.0;
    std::chrono::steady_clock::time_point mergeStart_;
    std::chrono::steady_clock::time_point programStart_ = std::chrono::steady_clock::now();
};

} // namespace still
