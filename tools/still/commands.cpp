// rezuro-still as a whole: the command line in, one command run, every error
// reported in one place with the exit status it gives.
#include "tools/still/commands.h"

#include "tools/still/consoleReport.h"
#include "tools/still/errors.h"
#include "tools/still/stopSignals.h"

#include <cstdio>
#include <new>
#include <string>

namespace still {

int runStill(std::span<const std::string_view> args)
{
    try {
        const CommandLine line = parseCommandLine(args);
        switch (line.command) {
        case Command::help:
            std::printf("%s", usageText().c_str());
            return 0;
        case Command::merge:
            installStopSignals();
            return runMerge(line.merge);
        case Command::render:
            installStopSignals();
            return runRender(line.render);
        }
    } catch (const MismatchError& error) {
        sayError(error.what());
        return 2;
    } catch (const UsageError& error) {
        std::string usage = usageText();
        usage.pop_back(); // sayError ends the line
        sayError(std::string(error.what()) + "\n\n" + usage);
        return 2;
    } catch (const std::bad_alloc&) {
        sayError("out of memory");
    } catch (const std::exception& error) {
        sayError(error.what());
    }
    return 1;
}

} // namespace still
