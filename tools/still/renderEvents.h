// What happens during a render, as events in the order they come:
//
//   started                    once, before the first tile
//   tileDone ... sampleDone    per sample: after each tile, then once it is whole
//   checkpointWritten          after some whole samples, when the sum so far was saved
//     or checkpointFailed      when it could not be (the run goes on; the next one tries again)
//   previewWritten             likewise, when the picture so far was written (--preview)
//   stopRequested              once, when a signal asks the run to stop
//   ended                      once: how the run ended, with everything it rendered
//   filesWritten               once, the files the run wrote (possibly none)
//
// RenderListener is what watches a run (the progress on the console, and any
// other report). RenderLoopHooks is the render loop's own side: the renderer
// calls it, and the command that runs the render turns those calls into the
// listeners' events. All of it happens on the one thread that renders.
#pragma once

#include "tools/still/imageFiles/sumImage.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace still {

struct RenderPlan;

enum class RenderEnd { allSamples, timeLimit, stopped };

struct RenderOutcome {
    SumImage sum;              // every completed sample, resumed ones included
    std::int64_t rendered = 0; // samples rendered by this run
    double seconds = 0.0;      // spent rendering, from the first tile to the last
    RenderEnd end = RenderEnd::allSamples;
};

class RenderListener {
public:
    virtual ~RenderListener() = default;
    virtual void started(const RenderPlan&) {}
    // samplesDone: whole samples of the finished sum (resumed ones included)
    // plus the drawn part of the current one; seconds since the first tile.
    virtual void tileDone(double /*samplesDone*/, double /*seconds*/) {}
    virtual void sampleDone(std::int64_t /*samplesDone*/, double /*seconds*/) {}
    virtual void checkpointWritten(const std::filesystem::path& /*file*/, const SumImage& /*sum*/) {}
    // reason: the error, naming the file; the file is as it was.
    virtual void checkpointFailed(const std::filesystem::path& /*file*/, const std::string& /*reason*/) {}
    // seconds: what reading the sum back and writing the preview took.
    virtual void previewWritten(const std::filesystem::path& /*file*/, const SumImage& /*sum*/,
                                double /*seconds*/) {}
    virtual void stopRequested(int /*signal*/) {}
    virtual void ended(const RenderOutcome&) {}
    virtual void filesWritten(const std::vector<std::filesystem::path>& /*files*/) {}
};

class RenderLoopHooks {
public:
    virtual ~RenderLoopHooks() = default;
    virtual void tileDone(double /*samplesDone*/, double /*seconds*/) {}
    virtual void sampleDone(std::int64_t /*samplesDone*/, double /*seconds*/) {}
    // Asked after every tile; true stops the run with its complete samples.
    virtual bool stopRequested() { return false; }
    // Asked after each whole sample but the last: whether to read the sum so
    // far back now, for sumSoFar.
    virtual bool wantsSumSoFar(double /*seconds*/) { return false; }
    virtual void sumSoFar(const SumImage& /*sum*/) {}
};

} // namespace still
