// rezuro-still as a whole: the command line in, one command run, every error
// reported in one place with the exit status it gives.
#include "tools/still/commands.h"

#include "tools/still/consoleReport.h"
#include "tools/still/errors.h"
#include "tools/still/runReport.h"
#include "tools/still/stopSignals.h"

#include <cstdio>
#include <new>
#include <string>

namespace still {

int runStill(std::span<const std::string_view> args)
{
    // Kept for the whole run, so that every way out ends its reports.
    RunReport report;
    if (asksForJsonProgress(args)) {
        report.jsonOnStderr();
    }
    int status = 1;
    try {
        const CommandLine line = parseCommandLine(args);
        switch (line.command) {
        case Command::help:
            std::printf("%s", usageText().c_str());
            return 0;
        case Command::merge:
            installStopSignals();
            report.forMerge(line.merge);
            status = runMerge(line.merge, report);
            break;
        case Command::render:
            installStopSignals();
            report.forRender(line.render);
            status = runRender(line.render, report);
            break;
        }
    } catch (const MismatchError& error) {
        sayError(error.what());
        status = 2;
    } catch (const UsageError& error) {
        // The reason and where to look, not a screenful of usage.
        sayError(report.json() ? std::string(error.what())
                               : std::string(error.what()) + "\n" + "(rezuro-still --help lists every option)");
        status = 2;
    } catch (const std::bad_alloc&) {
        sayError("out of memory");
        status = 1;
    } catch (const std::exception& error) {
        sayError(error.what());
        status = 1;
    }
    return report.finish(status);
}

} // namespace still
