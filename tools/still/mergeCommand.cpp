// rezuro-still's merge command: adds sum files (merge), denoises the result
// when asked, writes it and reports.
#include "tools/still/commands.h"

#include "offscreen/hiddenGlContext.h"
#include "tools/still/consoleReport.h"
#include "tools/still/denoisedPicture.h"
#include "tools/still/errors.h"
#include "tools/still/featureChannels.h"
#include "tools/still/merge.h"
#include "tools/still/resultFiles.h"
#include "tools/still/atomicFile.h"
#include "tools/still/runReport.h"
#include "tools/still/stopSignals.h"

namespace still {

// Reports into a RunReport of its own, which is discarded on return.
int runMerge(const MergeOptions& options)
{
    RunReport report;
    return runMerge(options, report);
}

int runMerge(const MergeOptions& options, RunReport& report)
{
    // Nothing is lost by stopping a merge at once: its inputs stay.
    endAtOnceOnSignal(report.errorLine("merge stopped by a signal; " + options.out.string() + " is as it was"));
    // Both outputs are checked against the inputs, and for writability, before any header is read,
    // so a bad destination fails early.
    refuseOutputAmongInputs(options.out, options.inputs);
    checkWritable(options.out);
    if (options.rawOut) {
        refuseOutputAmongInputs(*options.rawOut, options.inputs);
        checkWritable(*options.rawOut);
    }
    report.mergeStarted();
    const MergedSum merged = mergeSumFiles(options.inputs, options.allowGaps);
    const SumImage& sum = merged.sum;
    double denoiseSeconds = 0.0;
    if (options.denoise) {
        // Checked on the merged sum, whose layers are what denoising reads.
        if (!hasFeatureChannels(sum)) {
            throw StillError("cannot --denoise: the merged files have no feature layers");
        }
        offscreen::HiddenGlContext context;
        const SumImage mean = denoisedPicture(sum, featureLayersOf(sum), denoiseSeconds);
        // With denoising, out receives the denoised picture and rawOut the plain sum; rawOut is
        // written only here.
        writeResult(options.out, sum, options.pngBits, mean.rgb);
        if (options.rawOut) {
            writeResult(*options.rawOut, sum, options.pngBits);
        }
    } else {
        writeResult(options.out, sum, options.pngBits);
    }
    // Lists the files written, for the report.
    std::vector<std::filesystem::path> written{options.out};
    if (options.denoise && options.rawOut) {
        written.push_back(*options.rawOut);
    }
    report.mergeDone(sum, written);
    say(options.quiet, "Merged " + std::to_string(options.inputs.size()) + " files, " + std::to_string(sum.width) +
                           "x" + std::to_string(sum.height) + ", " + samplesText(sum) + " into " +
                           options.out.string() + (options.rawOut ? " and " + options.rawOut->string() : ""));
    if (!merged.missing.empty()) {
        say(options.quiet, "Missing samples: " + rangesText(merged.missing));
    }
    if (options.denoise) {
        say(options.quiet, "Denoised in " + secondsText(denoiseSeconds));
    }
    return 0;
}

} // namespace still
