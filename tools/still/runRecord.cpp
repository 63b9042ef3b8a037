/*
 * Derives the speed, time-left and progress figures of a RunRecord through ProgressFigures, and
 * turns a record into ordered JSON whose keys keep the order they were added in. runFigures
 * chooses fields by whether the run began and by its command, then appends the end fields that are
 * set. runStats puts program, version, commit and host before those figures. hostName asks the
 * operating system for the machine name, and jsonLine dumps one compact line.
 */
#include "tools/still/runRecord.h"

#include "tools/still/progress.h"
#include "version/version.h"

#include <cmath>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace still {
namespace {

ProgressFigures figuresOf(const RunRecord& record)
{
    // The count done includes the drawn part of the next sample: 3 whole samples and 0.25 of the
    // next give 3.25.
    return {static_cast<double>(record.samplesDone) + record.sampleFraction, record.samplesAsked, record.seconds,
            record.secondsAllowed, static_cast<double>(record.samplesAtStart)};
}

// null for what is not a number (no limit, no estimate).
nlohmann::ordered_json number(double value)
{
    // This covers the default infinite secondsAllowed and any NaN estimate.
    return std::isfinite(value) ? nlohmann::ordered_json(value) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json names(const std::vector<std::filesystem::path>& files)
{
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const std::filesystem::path& file : files) {
        // Names are kept in the list's order.
        list.push_back(file.string());
    }
    return list;
}

} // namespace

double RunRecord::samplesPerSecond() const { return figuresOf(*this).samplesPerSecond(); }

double RunRecord::pathsPerSecond() const
{
    // For example, 2 samples a second at 640x480 make 614400 paths a second.
    return samplesPerSecond() * static_cast<double>(width) * static_cast<double>(height);
}

double RunRecord::secondsLeft() const
{
    // Once any ending is set, nothing is left: 0 rather than an estimate, so runFigures writes 0
    // and not null.
    if (!ending.empty()) {
        return 0.0;
    }
    return figuresOf(*this).secondsLeft();
}

double RunRecord::fraction() const
{
    // Only "done" forces 1. A run stopped or cut by its time limit keeps the fraction it reached.
    if (ending == "done") {
        return 1.0;
    }
    return figuresOf(*this).fraction();
}

nlohmann::ordered_json runFigures(const RunRecord& record)
{
    nlohmann::ordered_json figures;
    figures["command"] = record.command;
    // A run that never began gives only the command and the end fields set below.
    if (!record.begun) {
        // Nothing but what the end says.
    } else if (record.command == "render") {
        figures["width"] = record.width;
        figures["height"] = record.height;
        figures["firstSample"] = record.firstSample;
        // For example, firstSample 10 with samplesAsked 4 gives lastSample 13.
        figures["lastSample"] = record.firstSample + record.samplesAsked - 1;
        figures["samplesAsked"] = record.samplesAsked;
        figures["samplesAtStart"] = record.samplesAtStart;
        figures["samplesDone"] = record.samplesDone;
        figures["sampleFraction"] = record.sampleFraction;
        figures["fraction"] = record.fraction();
        figures["secondsAllowed"] = number(record.secondsAllowed);
        figures["elapsed"] = record.seconds;
        const double left = record.secondsLeft();
        // A negative value means there is no estimate yet.
        figures["secondsLeft"] = left >= 0.0 ? nlohmann::ordered_json(left) : nlohmann::ordered_json(nullptr);
        figures["samplesPerSecond"] = record.samplesPerSecond();
        figures["pathsPerSecond"] = record.pathsPerSecond();
        // Preview keys appear only once a preview has been written.
        if (record.previews > 0) {
            figures["previews"] = record.previews;
            figures["previewSeconds"] = record.previewSeconds;
        }
    } else {
        figures["inputs"] = names(record.inputs);
        // A merge learns the size and sample count only when mergeDone sets sumRange.
        if (record.sumRange) {
            figures["width"] = record.width;
            figures["height"] = record.height;
            figures["samplesDone"] = record.samplesDone;
        }
        figures["elapsed"] = record.seconds;
    }
    if (record.sumRange) {
        // Written as a two-element array [first, last].
        figures["sumRange"] = {record.sumRange->first, record.sumRange->second};
    }
    if (record.out) {
        figures["out"] = record.out->string();
    }
    if (!record.ending.empty()) {
        figures["ending"] = record.ending;
        // Files are written whenever there is an ending, even as an empty array.
        figures["files"] = names(record.files);
    }
    // Signal 0 means no stopping signal.
    if (record.signal != 0) {
        figures["signal"] = record.signal;
    }
    if (record.runSeconds) {
        figures["runSeconds"] = *record.runSeconds;
    }
    if (record.exitStatus) {
        figures["exitStatus"] = *record.exitStatus;
    }
    return figures;
}

nlohmann::ordered_json runStats(const RunRecord& record)
{
    nlohmann::ordered_json stats;
    stats["program"] = "rezuro-still";
    stats["version"] = std::string(rezuro::projectVersion);
    stats["commit"] = std::string(rezuro::buildCommit);
    stats["host"] = hostName();
    // The figures follow the four identifying keys, and runFigures sets none of those keys.
    stats.update(runFigures(record));
    return stats;
}

std::string hostName()
{
#ifdef _WIN32
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    // size goes in as the buffer's capacity and comes back as the name's length without the
    // terminator.
    DWORD size = sizeof name;
    return GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
#else
    char name[256] = {};
    // One byte is held back so the zeroed last byte still ends the string if the name is
    // truncated.
    if (gethostname(name, sizeof name - 1) != 0) {
        return {};
    }
    return name;
#endif
}

std::string jsonLine(const nlohmann::ordered_json& value)
{
    // An indent of -1 gives a single line with no newlines, and ensure_ascii false keeps non-ASCII
    // characters as they are.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace still
