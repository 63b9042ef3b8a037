/*
 * RunReport is a RenderListener that keeps a RunRecord current from render callbacks or merge
 * calls. With JSON on, each event goes to standard error as one line: the event name, runFigures,
 * then keys for that event. Calls go in order: forRender or forMerge first, then started and the
 * render callbacks, or mergeStarted and mergeDone. finish comes last; it settles the ending and
 * exit status, writes the stats file and emits "end". In text mode the record is still kept, for
 * the stats file.
 */
#include "tools/still/runReport.h"

#include "tools/still/atomicFile.h"
#include "tools/still/consoleReport.h"
#include "tools/still/errors.h"
#include "tools/still/renderPlan.h"
#include "tools/still/stopSignals.h"
#include "version/version.h"

#include <cmath>
#include <cstdio>
#include <fstream>

namespace still {
namespace {

const char* severityEvent(Severity severity)
{
    switch (severity) {
    case Severity::error:
        return "error";
    case Severity::warning:
        return "warning";
    case Severity::notice:
        return "notice";
    }
    // This fallback covers values outside the enum.
    return "error";
}

const char* endingName(RenderEnd end)
{
    switch (end) {
    case RenderEnd::allSamples:
        // "failed" never comes from here; only finish sets it.
        return "done";
    case RenderEnd::timeLimit:
        return "timeLimit";
    case RenderEnd::stopped:
        return "stopped";
    }
    return "done";
}

void writeLine(const std::string& line)
{
    // stdout is flushed first so that anything buffered there comes out before this line when both
    // streams share a terminal or file.
    std::fflush(stdout);
    std::fputs(line.c_str(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

// Written as [firstSample, lastSample].
nlohmann::ordered_json sampleRange(const SumImage& sum) { return {sum.firstSample, sum.lastSample}; }

} // namespace

RunReport::~RunReport()
{
    // Only a report that took over the error channel hands it back, with an empty callback. The
    // callback captures this, so it must not outlive the report.
    if (json_) {
        setErrorChannel({});
    }
}

void RunReport::jsonOnStderr()
{
    json_ = true;
    setErrorChannel([this](Severity severity, const std::string& message) {
        emit(severityEvent(severity), {{"message", message}});
    });
    // The "stop" event follows at the end of the tile; the handler's own line
    // would say the same.
    setStopSignalTexts("", errorLine("second signal, stopped at once; samples since the last saved file are lost"));
}

void RunReport::forRender(const RenderOptions& options)
{
    record_.command = "render";
    record_.out = options.out;
    stats_ = options.stats;
    if (stats_) {
        checkWritable(*stats_);
    }
}

void RunReport::forMerge(const MergeOptions& options)
{
    record_.command = "merge";
    record_.inputs = options.inputs;
    record_.out = options.out;
    stats_ = options.stats;
    if (stats_) {
        checkWritable(*stats_);
    }
}

void RunReport::started(const RenderPlan& plan)
{
    // begun makes runFigures give the render fields from now on.
    record_.begun = true;
    record_.width = plan.width;
    record_.height = plan.height;
    record_.firstSample = plan.firstSample;
    record_.samplesAsked = plan.samples;
    record_.samplesAtStart = plan.samplesAtStart();
    // Done starts at the resumed count, so the first events already count the resumed samples.
    record_.samplesDone = plan.samplesAtStart();
    record_.secondsAllowed = plan.seconds;
    record_.out = plan.out;
    nlohmann::ordered_json extra{{"version", std::string(rezuro::projectVersion)}, {"commit", std::string(rezuro::buildCommit)}};
    if (plan.resumedFile) {
        extra["resumed"] = plan.resumedFile->string();
    }
    // Checkpoint keys are given only with both a file and a positive interval.
    if (plan.checkpointFile && plan.checkpointSeconds > 0.0) {
        extra["checkpointFile"] = plan.checkpointFile->string();
        extra["checkpointSeconds"] = plan.checkpointSeconds;
    }
    if (plan.previewFile) {
        extra["previewFile"] = plan.previewFile->string();
        extra["previewSeconds"] = plan.previewSeconds;
    }
    emit("start", extra);
}

void RunReport::tileDone(double samplesDone, double seconds)
{
    // For example, 3.75 gives 3 whole samples and a fraction of 0.75.
    const double whole = std::floor(samplesDone);
    record_.samplesDone = static_cast<std::int64_t>(whole);
    record_.sampleFraction = samplesDone - whole;
    record_.seconds = seconds;
    // A fraction of 0 means a sample just ended, which sampleDone reports. If the last event came
    // at 5.0 s, a tile at 6.5 s emits nothing and one at 7.2 s emits "progress".
    if (seconds - lastEvent_ >= progressInterval && record_.sampleFraction > 0.0) {
        emit("progress");
    }
}

void RunReport::sampleDone(std::int64_t samplesDone, double seconds)
{
    record_.samplesDone = samplesDone;
    record_.sampleFraction = 0.0;
    record_.seconds = seconds;
    emit("sample");
}

void RunReport::checkpointWritten(const std::filesystem::path& file, const SumImage& sum)
{
    emit("checkpoint", {{"file", file.string()}, {"fileSamples", sum.sampleCount}, {"fileRange", sampleRange(sum)}});
}

void RunReport::previewWritten(const std::filesystem::path& file, const SumImage& sum, double seconds)
{
    ++record_.previews;
    record_.previewSeconds += seconds;
    emit("preview", {{"file", file.string()},
                     {"fileSamples", sum.sampleCount},
                     {"fileRange", sampleRange(sum)},
                     {"seconds", seconds}});
}

void RunReport::stopRequested(int signal)
{
    record_.signal = signal;
    // 128 plus the signal is the status shells give a process killed by it: SIGINT (2) gives 130.
    emit("stop", {{"exitStatus", 128 + signal}});
}

void RunReport::ended(const RenderOutcome& outcome)
{
    // The sum's count includes resumed samples.
    record_.samplesDone = outcome.sum.sampleCount;
    record_.sampleFraction = 0.0;
    record_.seconds = outcome.seconds;
    record_.ending = endingName(outcome.end);
    // An empty sum leaves sumRange unset.
    if (outcome.sum.sampleCount > 0) {
        record_.sumRange = {outcome.sum.firstSample, outcome.sum.lastSample};
    }
}

void RunReport::filesWritten(const std::vector<std::filesystem::path>& files)
{
    // Files are appended, so several calls add up in order.
    record_.files.insert(record_.files.end(), files.begin(), files.end());
}

void RunReport::mergeStarted()
{
    mergeStart_ = std::chrono::steady_clock::now();
    record_.begun = true;
    emit("start", {{"version", std::string(rezuro::projectVersion)}, {"commit", std::string(rezuro::buildCommit)}});
}

void RunReport::mergeDone(const SumImage& sum, const std::vector<std::filesystem::path>& files)
{
    record_.width = sum.width;
    record_.height = sum.height;
    record_.samplesDone = sum.sampleCount;
    record_.sumRange = {sum.firstSample, sum.lastSample};
    // Measured from mergeStarted; without that call mergeStart_ is the clock's epoch.
    record_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - mergeStart_).count();
    record_.ending = "done";
    record_.files.insert(record_.files.end(), files.begin(), files.end());
}

int RunReport::finish(int status)
{
    // 1 and 2 mean failed. Above 128 means stopped, with the signal recovered (130 gives 2).
    // Otherwise the ending from ended or mergeDone stays, such as "timeLimit", and only an unset
    // one becomes "done".
    if (status == 1 || status == 2) {
        record_.ending = "failed";
    } else if (status > 128) {
        record_.ending = "stopped";
        record_.signal = status - 128;
    } else if (record_.ending.empty()) {
        record_.ending = "done";
    }
    record_.exitStatus = status;
    // Timed from the report's construction.
    record_.runSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - programStart_).count();
    if (stats_) {
        try {
            const std::string text = runStats(record_).dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
            writeFileAtomically(*stats_, [&](const std::filesystem::path& to) {
                std::ofstream out(to, std::ios::binary);
                out << text << '\n';
                // The stream is checked after close, so a failure while flushing is caught too.
                out.close();
                if (!out) {
                    throw StillError("cannot write " + to.string());
                }
            });
        } catch (const std::exception& error) {
            sayError(error.what());
            if (status == 0) {
                status = 1;
                record_.ending = "failed";
                record_.exitStatus = status;
            }
        }
    }
    // The end event comes after the stats attempt, so it carries the final status and ending.
    emit("end");
    return status;
}

std::string RunReport::errorLine(const std::string& message) const
{
    if (json_) {
        return jsonLine({{"event", "error"}, {"message", message}}) + "\n";
    }
    // Text mode returns the message itself, prefixed with the program name and wrapped in
    // newlines.
    return "\nrezuro-still: " + message + "\n";
}

void RunReport::emit(const char* event, const nlohmann::ordered_json& extra)
{
    // In text mode no event is written, but callers have already updated the record.
    if (!json_) {
        return;
    }
    // Every event, not just "progress", restarts the interval tileDone measures.
    lastEvent_ = record_.seconds;
    nlohmann::ordered_json line{{"event", event}};
    line.update(runFigures(record_));
    // Keys in extra replace figure keys of the same name.
    line.update(extra);
    writeLine(jsonLine(line));
}

} // namespace still
