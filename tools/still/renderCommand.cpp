// rezuro-still's render command: plans the render, sets up the GL context and
// the renderer, runs the render loop with its listeners, denoises, writes the
// files and reports. The steps themselves live in their own files (plan,
// renderer, files, console); this one orders them and turns the render loop's
// hooks into the listeners' events.
#include "tools/still/commands.h"

#include "offscreen/hiddenGlContext.h"
#include "tools/still/consoleReport.h"
#include "tools/still/denoisedPicture.h"
#include "tools/still/atomicFile.h"
#include "tools/still/errors.h"
#include "tools/still/featureChannels.h"
#include "tools/still/previewFile.h"
#include "tools/still/progress.h"
#include "tools/still/renderFiles.h"
#include "tools/still/renderPlan.h"
#include "tools/still/runReport.h"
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

// One run's side of the render loop: the stop signal, and the checkpoints and
// previews on the plan's schedules, each passed on to the listeners as an
// event.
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
        checkpointDue_ = plan_.checkpointFile && plan_.checkpointSeconds > 0.0 &&
                         seconds - lastCheckpoint_ >= plan_.checkpointSeconds;
        previewDue_ = plan_.previewFile && seconds - lastPreview_ >= plan_.previewSeconds;
        if (checkpointDue_ || previewDue_) {
            askedAt_ = Clock::now();
            askedSeconds_ = seconds;
        }
        return checkpointDue_ || previewDue_;
    }

    void sumSoFar(const SumImage& sum) override
    {
        // Each next one is due that long after this one is written.
        if (checkpointDue_) {
            saveCheckpoint(sum);
        }
        if (previewDue_) {
            // A preview that cannot be written costs the render nothing.
            try {
                previews_.write(sum);
                // From the loop's asking, so that the read-back counts too.
                const double spent = std::chrono::duration<double>(Clock::now() - askedAt_).count();
                for (RenderListener* listener : listeners_) {
                    listener->previewWritten(*plan_.previewFile, sum, spent);
                }
            } catch (const std::exception& error) {
                sayWarning(std::string("preview not written: ") + error.what() + "; rendering goes on");
            }
            lastPreview_ = secondsNow();
        }
    }

    void saveCheckpoint(const SumImage& sum)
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
        lastCheckpoint_ = secondsNow();
        if (!failure.empty()) {
            ++checkpointsFailed_;
            lastFailure_ = failure;
            for (RenderListener* listener : listeners_) {
                listener->checkpointFailed(*plan_.checkpointFile, failure);
            }
            sayWarning("checkpoint not saved: " + failure + "; rendering goes on");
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
            sayWarning(std::to_string(checkpointsFailed_) + " of " +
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

    // The render loop's clock, read after the sample it gave.
    double secondsNow() const
    {
        return askedSeconds_ + std::chrono::duration<double>(Clock::now() - askedAt_).count();
    }

    const RenderPlan& plan_;
    std::vector<RenderListener*> listeners_;
    PreviewWriter previews_{plan_};
    bool stopAnnounced_ = false;
    bool checkpointDue_ = false;
    bool previewDue_ = false;
    int checkpointsWritten_ = 0;
    int checkpointsFailed_ = 0;
    std::string lastFailure_;
    double lastCheckpoint_ = 0.0;
    double lastPreview_ = 0.0;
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
        sayNotice(stopped + " before a sample was complete; nothing written");
    } else if (written.empty()) {
        sayNotice(stopped + " after " + samplesText(sum) + " (--no-out: nothing kept)");
    } else {
        std::string files;
        for (const std::filesystem::path& file : written) {
            if (!files.empty()) {
                files += " and ";
            }
            files += file.string();
        }
        sayNotice(stopped + "; kept " + samplesText(sum) + " in " + files);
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
int finishWithoutRendering(const RenderPlan& plan, RenderListener& report)
{
    const SumImage& sum = *plan.resumed;
    report.started(plan);
    RenderOutcome outcome;
    outcome.sum = withAskedRange(sum, plan);
    const std::string holds = "Nothing to render: " + plan.resumedFile->string() + " holds " + samplesText(sum) +
                              ", every sample asked for";
    if (!plan.out || sameFile(*plan.out, *plan.resumedFile)) {
        say(plan.quiet, holds + "; the render is finished");
        report.ended(outcome);
        return 0;
    }
    checkRenderFilesWritable(plan);
    say(plan.quiet, holds + "; writing " + plan.out->string() + " from it");
    double denoiseSeconds = -1.0;
    std::optional<SumImage> mean;
    if (plan.denoise) {
        offscreen::HiddenGlContext context;
        mean = denoisedPicture(outcome.sum, featureLayersOf(outcome.sum), denoiseSeconds);
    }
    const auto written = writeRenderResults(plan, outcome, mean ? std::span<const float>(mean->rgb)
                                                                : std::span<const float>());
    report.ended(outcome);
    report.filesWritten(written);
    reportRun(plan, outcome, written, denoiseSeconds);
    return 0;
}

// What the run goes on from, said before the shaders are built.
void reportStart(const RenderPlan& plan)
{
    if (plan.outByDefault) {
        say(plan.quiet, "No --out given: the picture goes to " + plan.out->string() +
                            " (--out FILE chooses the file, --no-out keeps nothing)");
    }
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

// The progress on the console: as asked, else by where standard error goes.
ProgressStyle consoleProgress(const RenderPlan& plan)
{
    switch (plan.progress) {
    case ProgressForm::bar:
        return ProgressStyle::bar;
    case ProgressForm::lines:
        return ProgressStyle::lines;
    case ProgressForm::json:
        return ProgressStyle::quiet; // the run's report writes the events
    case ProgressForm::automatic:
        break;
    }
    return progressStyleFor(plan.quiet);
}

} // namespace

int runRender(const RenderOptions& options)
{
    RunReport report;
    report.forRender(options);
    return runRender(options, report);
}

int runRender(const RenderOptions& options, RunReport& report)
{
    const RenderPlan plan = planRender(options);
    if (plan.finishedPicture) {
        say(plan.quiet, "Nothing to render: " + plan.out->string() + " is the finished picture of samples " +
                            std::to_string(plan.firstSample) + "-" + std::to_string(plan.lastSample()) +
                            "; the render is finished");
        return 0;
    }
    if (plan.finishedAtStart() && !plan.dumpTextures) {
        return finishWithoutRendering(plan, report);
    }
    // Fail before a long render, not after it.
    checkRenderFilesWritable(plan);
    if (plan.previewFile) {
        checkWritable(*plan.previewFile);
    }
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

    ProgressReporter progress(consoleProgress(plan), stderr, plan.samples, plan.seconds, plan.firstSample,
                              plan.samplesAtStart());
    RenderRun run(plan, {&progress, &report});
    run.started();
    const RenderOutcome outcome = renderer.render(plan, run);
    run.ended(outcome);

    // A stopped run's picture is denoised too, from the samples it has (its
    // sum is kept for --resume as rendered).
    const bool denoising = plan.denoise && outcome.sum.sampleCount > 0;
    double denoiseSeconds = 0.0;
    const SumImage mean =
        denoising ? denoisedPicture(outcome.sum, renderer.featureLayers(), denoiseSeconds) : SumImage{};
    auto written = writeRenderResults(plan, outcome, std::span<const float>(mean.rgb));
    // A preview beside the result shows the whole of it at the end.
    if (plan.previewFile && plan.previewFile != plan.out && !written.empty()) {
        try {
            PreviewWriter(plan).write(outcome.sum);
            written.push_back(*plan.previewFile);
        } catch (const std::exception& error) {
            sayWarning(std::string("preview not written: ") + error.what());
        }
    }
    run.filesWritten(written);
    reportRun(plan, outcome, written, denoising ? denoiseSeconds : -1.0);
    run.reportFailedCheckpoints();
    if (outcome.end == RenderEnd::stopped) {
        return reportStop(outcome.sum, written);
    }
    // A signal after the last sample (while denoising or writing) let the
    // files be finished: the run is done, and says so.
    if (const int signal = stopSignal(); signal != 0) {
        sayNotice("signal " + std::to_string(signal) + " came after the last sample; the run is complete");
    }
    return 0;
}

} // namespace still
