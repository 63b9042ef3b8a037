// rezuro-still's render command: plans the render, sets up the GL context and
// the renderer, runs the render loop with its listeners, denoises, writes the
// files and reports. The steps themselves live in their own files (plan,
// renderer, files, console); this one orders them and turns the render loop's
// hooks into the listeners' events.
#include "tools/still/commands.h"

#include "offscreen/hiddenGlContext.h"
#include "tools/still/consoleReport.h"
#include "tools/still/denoisedPicture.h"
#include "tools/still/errors.h"
#include "tools/still/featureSums.h"
#include "tools/still/progress.h"
#include "tools/still/renderFiles.h"
#include "tools/still/renderPlan.h"
#include "tools/still/stillRenderer.h"
#include "tools/still/stopSignals.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace still {
namespace {

// One run's side of the render loop: the stop signal and the checkpoints on
// the plan's schedule, each passed on to the listeners as an event.
class RenderRun : public RenderLoopHooks {
public:
    RenderRun(const RenderPlan& plan, std::vector<RenderListener*> listeners)
        : plan_(plan), listeners_(std::move(listeners))
    {
    }

    void started()
    {
        for (RenderListener* listener : listeners_) {
            listener->started(plan_);
        }
    }

    void tileDone(double samplesDone, double seconds) override
    {
        for (RenderListener* listener : listeners_) {
            listener->tileDone(samplesDone, seconds);
        }
    }

    void sampleDone(std::int64_t samplesDone, double seconds) override
    {
        for (RenderListener* listener : listeners_) {
            listener->sampleDone(samplesDone, seconds);
        }
    }

    bool stopRequested() override
    {
        const int signal = stopSignal();
        if (signal != 0 && !stopAnnounced_) {
            stopAnnounced_ = true;
            for (RenderListener* listener : listeners_) {
                listener->stopRequested(signal);
            }
        }
        return signal != 0;
    }

    bool wantsSumSoFar(double seconds) override
    {
        const bool due = plan_.checkpointFile && plan_.checkpointSeconds > 0.0 &&
                         seconds - lastCheckpoint_ >= plan_.checkpointSeconds;
        if (due) {
            askedAt_ = Clock::now();
            askedSeconds_ = seconds;
        }
        return due;
    }

    void sumSoFar(const SumImage& sum) override
    {
        // A checkpoint that cannot be written (a full disk) leaves the last
        // one in place; the run goes on and tries again at the next.
        std::string failure;
        try {
            writeCheckpoint(plan_, sum);
        } catch (const StillError& error) {
            failure = error.what();
        } catch (const ImageFileError& error) {
            failure = error.what();
        }
        // The next one is due that long after this one is written.
        lastCheckpoint_ = askedSeconds_ + std::chrono::duration<double>(Clock::now() - askedAt_).count();
        if (!failure.empty()) {
            ++checkpointsFailed_;
            lastFailure_ = failure;
            for (RenderListener* listener : listeners_) {
                listener->checkpointFailed(*plan_.checkpointFile, failure);
            }
            sayError("warning: checkpoint not saved: " + failure + "; rendering goes on");
            return;
        }
        ++checkpointsWritten_;
        for (RenderListener* listener : listeners_) {
            listener->checkpointWritten(*plan_.checkpointFile, sum);
        }
    }

    // Repeats, at the end, what the warnings said during the run.
    void reportFailedCheckpoints() const
    {
        if (checkpointsFailed_ > 0) {
            sayError("warning: " + std::to_string(checkpointsFailed_) + " of " +
                     std::to_string(checkpointsFailed_ + checkpointsWritten_) +
                     " checkpoints could not be saved, the last: " + lastFailure_);
        }
    }

    void ended(const RenderOutcome& outcome)
    {
        for (RenderListener* listener : listeners_) {
            listener->ended(outcome);
        }
    }

    void filesWritten(const std::vector<std::filesystem::path>& files)
    {
        for (RenderListener* listener : listeners_) {
            listener->filesWritten(files);
        }
    }

private:
    using Clock = std::chrono::steady_clock;

    const RenderPlan& plan_;
    std::vector<RenderListener*> listeners_;
    bool stopAnnounced_ = false;
    int checkpointsWritten_ = 0;
    int checkpointsFailed_ = 0;
    std::string lastFailure_;
    double lastCheckpoint_ = 0.0;
    Clock::time_point askedAt_;
    double askedSeconds_ = 0.0;
};

std::string figuresText(const RenderPlan& plan, const RenderOutcome& outcome)
{
    const double rate = outcome.seconds > 0.0 ? static_cast<double>(outcome.rendered) / outcome.seconds : 0.0;
    const double paths = rate * plan.width * static_cast<double>(plan.height);
    char text[64];
    std::snprintf(text, sizeof text, " (%.0f paths/s)", paths);
    return rateText(rate) + text;
}

// denoiseSeconds: how long the denoiser took, or a negative number without one.
void reportRun(const RenderPlan& plan, const RenderOutcome& outcome,
               const std::vector<std::filesystem::path>& written, double denoiseSeconds)
{
    const SumImage& sum = outcome.sum;
    if (outcome.rendered > 0) {
        const std::string now = plan.resumed ? ", " + std::to_string(outcome.rendered) + " of them now" : "";
        say(plan.quiet, "Rendered " + std::to_string(plan.width) + "x" + std::to_string(plan.height) + ", " +
                            samplesText(sum) + now + " in " + secondsText(outcome.seconds) + ": " +
                            figuresText(plan, outcome));
    }
    if (denoiseSeconds >= 0) {
        say(plan.quiet, "Denoised in " + secondsText(denoiseSeconds));
    }
    for (const std::filesystem::path& file : written) {
        say(plan.quiet, "Wrote " + file.string());
    }
    if (outcome.end == RenderEnd::timeLimit) {
        say(plan.quiet, "The time limit (--seconds) ended the run: " + std::to_string(sum.sampleCount) + " of " +
                            std::to_string(plan.samples) + " samples");
    }
}

// Says, even when quiet, what a signal left; the exit status.
int reportStop(const SumImage& sum, const std::vector<std::filesystem::path>& written)
{
    const int signal = stopSignal();
    const std::string stopped = "stopped by signal " + std::to_string(signal);
    if (sum.sampleCount == 0) {
        sayError(stopped + " before a sample was complete; nothing written");
    } else if (written.empty()) {
        sayError(stopped + " after " + samplesText(sum) + " (no --out to keep them in)");
    } else {
        std::string files;
        for (const std::filesystem::path& file : written) {
            if (!files.empty()) {
                files += " and ";
            }
            files += file.string();
        }
        sayError(stopped + "; kept " + samplesText(sum) + " in " + files);
    }
    return 128 + signal;
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code error;
    const bool same = std::filesystem::equivalent(a, b, error);
    return error ? a.lexically_normal() == b.lexically_normal() : same;
}

// The resumed sum holds every sample asked for: nothing is drawn and no GL
// is touched (but the denoiser's). The sum's own file stays as it is; another
// --out is written from the sum.
int finishWithoutRendering(const RenderPlan& plan)
{
    const SumImage& sum = *plan.resumed;
    const std::string holds = "Nothing to render: " + plan.resumedFile->string() + " holds " + samplesText(sum) +
                              ", every sample asked for";
    if (!plan.out || sameFile(*plan.out, *plan.resumedFile)) {
        say(plan.quiet, holds + "; the render is finished");
        return 0;
    }
    checkRenderFilesWritable(plan);
    say(plan.quiet, holds + "; writing " + plan.out->string() + " from it");
    RenderOutcome outcome;
    outcome.sum = withAskedRange(sum, plan);
    double denoiseSeconds = -1.0;
    std::optional<SumImage> mean;
    if (plan.denoise) {
        offscreen::HiddenGlContext context;
        mean = denoisedPicture(outcome.sum, featureLayersOf(outcome.sum), denoiseSeconds);
    }
    const auto written = writeRenderResults(plan, outcome, mean ? *mean : outcome.sum);
    reportRun(plan, outcome, written, denoiseSeconds);
    return 0;
}

// What the run goes on from, said before the shaders are built.
void reportStart(const RenderPlan& plan)
{
    if (plan.continued) {
        say(plan.quiet, "Continuing " + plan.resumedFile->string() + ": it holds " + samplesText(*plan.resumed) +
                            " of samples " + std::to_string(plan.firstSample) + "-" +
                            std::to_string(plan.lastSample()));
    }
    if (plan.extendsAskedLast > 0) {
        say(plan.quiet, "Going past the samples " + plan.resumedFile->string() + " was asked for (" +
                            std::to_string(plan.firstSample) + "-" + std::to_string(plan.extendsAskedLast) +
                            ") to " + std::to_string(plan.lastSample()) + ", as --samples asks");
    }
}

} // namespace

int runRender(const RenderOptions& options)
{
    const RenderPlan plan = planRender(options);
    if (plan.finishedAtStart() && !plan.dumpTextures) {
        return finishWithoutRendering(plan);
    }
    // Fail before a long render, not after it.
    checkRenderFilesWritable(plan);
    reportStart(plan);

    offscreen::HiddenGlContext context;
    StillRenderer renderer(plan.width, plan.height, plan.quiet);
    if (plan.dumpTextures) {
        renderer.dumpTextures(*plan.dumpTextures);
        say(plan.quiet, "Wrote label.png and lettering.png into " + plan.dumpTextures->string());
        if (plan.dumpOnly) {
            return 0;
        }
    }

    ProgressReporter progress(progressStyleFor(plan.quiet), stderr, plan.samples, plan.seconds, plan.firstSample,
                              plan.samplesAtStart());
    RenderRun run(plan, {&progress});
    run.started();
    const RenderOutcome outcome = renderer.render(plan, run);
    run.ended(outcome);

    // A stopped run's picture is denoised too, from the samples it has (its
    // sum is kept for --resume as rendered).
    const bool denoising = plan.denoise && outcome.sum.sampleCount > 0;
    double denoiseSeconds = 0.0;
    const SumImage mean =
        denoising ? denoisedPicture(outcome.sum, renderer.featureLayers(), denoiseSeconds) : SumImage{};
    const auto written = writeRenderResults(plan, outcome, denoising ? mean : outcome.sum);
    run.filesWritten(written);
    reportRun(plan, outcome, written, denoising ? denoiseSeconds : -1.0);
    run.reportFailedCheckpoints();
    if (outcome.end == RenderEnd::stopped) {
        return reportStop(outcome.sum, written);
    }
    // A signal after the last sample (while denoising or writing) let the
    // files be finished: the run is done, and says so.
    if (const int signal = stopSignal(); signal != 0) {
        sayError("signal " + std::to_string(signal) + " came after the last sample; the run is complete");
    }
    return 0;
}

} // namespace still
