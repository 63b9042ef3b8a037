// What rezuro-still tells programs: the JSON events of --progress json, the
// --stats file, the previews and the version in the EXR header, checked
// against the files the runs leave.
#include "programRuns.h"
#include "testFiles.h"

#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfStringAttribute.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <sstream>

namespace {

using nlohmann::json;
using stilltest::ProgramRun;
using stilltest::runStill;
using stilltest::ScratchFolder;

// Every line of standard error as JSON; a line that does not parse fails the
// test.
std::vector<json> eventsOf(const std::string& err)
{
    std::vector<json> events;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        try {
            events.push_back(json::parse(line));
        } catch (const json::parse_error& error) {
            ADD_FAILURE() << "not JSON: " << line << " (" << error.what() << ")";
        }
    }
    return events;
}

std::vector<std::string> eventNames(const std::vector<json>& events)
{
    std::vector<std::string> names;
    for (const json& event : events) {
        names.push_back(event.at("event").get<std::string>());
    }
    return names;
}

std::string exrString(const std::filesystem::path& file, const char* attribute)
{
    Imf::InputFile in(file.string().c_str());
    const auto* value = in.header().findTypedAttribute<Imf::StringAttribute>(attribute);
    return value != nullptr ? value->value() : "(none)";
}

json readJson(const std::filesystem::path& file) { return json::parse(stilltest::slurp(file)); }

// A render with a checkpoint and a preview after every sample, then a merge:
// the events come in order, and their figures are those of the files.
TEST(StillReports, TheEventsAndTheStatsAgreeWithTheFilesWritten)
{
    ScratchFolder folder;
    const std::string size = "--size 32x18 --quiet ";
    const ProgramRun run = runStill(folder, size + "--samples 3 --checkpoint 0.00001 --preview 0.00001 --out r.exr "
                                                   "--progress json --stats r.json");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<json> events = eventsOf(run.err);
    const std::vector<std::string> names = eventNames(events);
    ASSERT_GE(names.size(), 5u) << run.err;
    EXPECT_EQ(names.front(), "start");
    EXPECT_EQ(names.back(), "end");

    std::vector<std::int64_t> samples;
    int checkpoints = 0;
    int previews = 0;
    for (const json& event : events) {
        EXPECT_EQ(event.at("command"), "render");
        EXPECT_EQ(event.at("samplesAsked"), 3);
        EXPECT_EQ(event.at("firstSample"), 1);
        EXPECT_GE(event.at("elapsed").get<double>(), 0.0);
        if (event.at("event") == "sample") {
            samples.push_back(event.at("samplesDone").get<std::int64_t>());
            EXPECT_GT(event.at("samplesPerSecond").get<double>(), 0.0);
            EXPECT_DOUBLE_EQ(event.at("pathsPerSecond").get<double>(),
                             event.at("samplesPerSecond").get<double>() * 32 * 18);
            EXPECT_TRUE(event.at("secondsLeft").is_number());
        } else if (event.at("event") == "checkpoint" || event.at("event") == "preview") {
            // Written at whole samples, with what was done by then.
            EXPECT_EQ(event.at("fileSamples"), event.at("samplesDone"));
            EXPECT_EQ(event.at("file"), event.at("event") == "checkpoint" ? "r.exr" : "r.preview.png");
            ++(event.at("event") == "checkpoint" ? checkpoints : previews);
        }
    }
    EXPECT_EQ(samples, (std::vector<std::int64_t>{1, 2, 3}));
    // After every sample but the last; the run's end writes both once more.
    EXPECT_EQ(checkpoints, 2);
    EXPECT_EQ(previews, 2);

    const json& end = events.back();
    EXPECT_EQ(end.at("exitStatus"), 0);
    EXPECT_EQ(end.at("ending"), "done");
    EXPECT_EQ(end.at("secondsLeft"), 0.0);
    EXPECT_EQ(end.at("files"), json({"r.exr", "r.preview.png"}));
    const auto exr = stilltest::readExrWithOpenExr(folder / "r.exr");
    EXPECT_EQ(end.at("samplesDone"), exr.sampleCount);
    EXPECT_EQ(end.at("sumRange"), json({exr.sampleRange->first, exr.sampleRange->second}));

    // The stats file holds the end's figures, with the program's version,
    // which the EXR header records too.
    const json stats = readJson(folder / "r.json");
    for (const auto& [key, value] : end.items()) {
        if (key != "event" && key != "runSeconds") {
            EXPECT_EQ(stats.at(key), value) << key;
        }
    }
    EXPECT_EQ(stats.at("program"), "rezuro-still");
    EXPECT_FALSE(stats.at("host").get<std::string>().empty());
    const std::string commit = stats.at("commit");
    const std::string shortCommit = commit == "unknown" ? commit : commit.substr(0, 7);
    const std::string writer = exrString(folder / "r.exr", "rezuroVersion");
    EXPECT_TRUE(writer.starts_with("rezuro-still " + stats.at("version").get<std::string>() + " (commit " +
                                   shortCommit))
        << writer;
    EXPECT_EQ(stats.at("version"), events.front().at("version"));
    EXPECT_EQ(stats.at("commit"), events.front().at("commit"));

    // The preview beside the EXR is at the end the picture of its sum.
    ASSERT_EQ(runStill(folder, size + "--samples 3 --out plain.png").status, 0);
    EXPECT_EQ(stilltest::readPngWithLibpng(folder / "r.preview.png").rgb,
              stilltest::readPngWithLibpng(folder / "plain.png").rgb);

    // A merge says where it starts and what it made.
    ASSERT_EQ(runStill(folder, size + "--samples 1 --first-sample 4 --out r4.exr").status, 0);
    const ProgramRun merge = runStill(folder, "merge r.exr r4.exr --out m.exr --progress json --stats m.json");
    ASSERT_EQ(merge.status, 0) << merge.err;
    const std::vector<json> merged = eventsOf(merge.err);
    EXPECT_EQ(eventNames(merged), (std::vector<std::string>{"start", "end"}));
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(merged.back().at("files"), json({"m.exr"}));
    EXPECT_EQ(merged.back().at("samplesDone"), 4);
    EXPECT_EQ(merged.back().at("sumRange"), json({1, 4}));
    EXPECT_EQ(readJson(folder / "m.json").at("exitStatus"), 0);
    EXPECT_EQ(exrString(folder / "m.exr", "rezuroVersion"), writer);
}

// Previews taken between samples (denoised ones use the GPU in the middle of
// the render) leave the sums and the pictures as they were.
TEST(StillReports, PreviewsLeaveThePicturesAsTheyWere)
{
    ScratchFolder folder;
    const std::string size = "--size 32x18 --samples 3 --quiet ";
    for (const std::string file : {"a.png", "d.png --denoise", "e.exr"}) {
        SCOPED_TRACE(file);
        ASSERT_EQ(runStill(folder, size + "--out plain-" + file).status, 0);
        const ProgramRun run = runStill(folder, size + "--preview 0.00001 --out seen-" + file);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string name = file.substr(0, file.find(' '));
        if (name.ends_with(".png")) {
            EXPECT_EQ(stilltest::readPngWithLibpng(folder / ("seen-" + name)).rgb,
                      stilltest::readPngWithLibpng(folder / ("plain-" + name)).rgb);
        } else {
            const auto seen = stilltest::readExrWithOpenExr(folder / ("seen-" + name));
            const auto plain = stilltest::readExrWithOpenExr(folder / ("plain-" + name));
            EXPECT_EQ(seen.rgb, plain.rgb);
            EXPECT_EQ(seen.layers, plain.layers);
        }
    }
}

// However a run ends, standard error is JSON to its last line, which is the
// end with the status the program returns; the stats say the same.
TEST(StillReports, FailuresEndWithTheirStatusToo)
{
    ScratchFolder folder;
    struct Case {
        std::string args;
        int status;
        std::string message; // in the error event
    };
    const Case cases[] = {
        {"--samples 0 --progress json", 2, "--samples wants"},
        {"--progress=json --stats s.json --resume missing.exr", 1, "missing.exr"},
        {"merge missing.exr --out m.exr --progress json --stats s.json", 1, "missing.exr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        std::filesystem::remove(folder / "s.json");
        const ProgramRun run = runStill(folder, c.args + " --quiet");
        EXPECT_EQ(run.status, c.status);
        const std::vector<json> events = eventsOf(run.err);
        ASSERT_GE(events.size(), 2u) << run.err;
        const json& error = events[events.size() - 2];
        EXPECT_EQ(error.at("event"), "error");
        EXPECT_NE(error.at("message").get<std::string>().find(c.message), std::string::npos) << error;
        EXPECT_EQ(events.back().at("event"), "end");
        EXPECT_EQ(events.back().at("ending"), "failed");
        EXPECT_EQ(events.back().at("exitStatus"), c.status);
        EXPECT_EQ(events.back().at("files"), json::array());
        if (c.args.find("--stats") != std::string::npos) {
            EXPECT_EQ(readJson(folder / "s.json").at("exitStatus"), c.status);
        }
    }
}

// A stop signal: a stop event at once, then the end with the files kept and
// the status 128 + the signal.
TEST(StillReports, AStopSaysWhatItKept)
{
    ScratchFolder folder;
    stilltest::RunningStill run(folder, "--size 64x36 --samples 100000 --out s.exr --progress json --stats s.json");
    ASSERT_TRUE(run.waitForError("\"event\":\"sample\""));
    run.signal(SIGTERM);
    const ProgramRun stopped = run.finish();
    EXPECT_EQ(stopped.status, 128 + SIGTERM);
    const std::vector<json> events = eventsOf(stopped.err);
    const std::vector<std::string> names = eventNames(events);
    ASSERT_NE(std::find(names.begin(), names.end(), "stop"), names.end()) << stopped.err;
    const json& stop = events[static_cast<std::size_t>(std::find(names.begin(), names.end(), "stop") - names.begin())];
    EXPECT_EQ(stop.at("signal"), SIGTERM);
    EXPECT_EQ(stop.at("exitStatus"), 128 + SIGTERM);
    const json& end = events.back();
    EXPECT_EQ(end.at("event"), "end");
    EXPECT_EQ(end.at("ending"), "stopped");
    EXPECT_EQ(end.at("exitStatus"), 128 + SIGTERM);
    EXPECT_EQ(end.at("files"), json({"s.exr"}));
    EXPECT_EQ(end.at("samplesDone"), stilltest::readExrWithOpenExr(folder / "s.exr").sampleCount);
    EXPECT_EQ(readJson(folder / "s.json").at("exitStatus"), 128 + SIGTERM);
}

} // namespace
