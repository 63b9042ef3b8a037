// The commands of rezuro-still and the program around them. Each command
// throws an error for the caller to report, having written nothing, or
// returns the exit status.
#pragma once

#include "tools/still/commandLine.h"

#include <span>
#include <string_view>

namespace still {

class RunReport;

// renderCommand.cpp. 0 when done; 128 + the signal when a signal stopped it,
// after writing every sample completed. report hears the run's events.
int runRender(const RenderOptions& options, RunReport& report);
int runRender(const RenderOptions& options);
// mergeCommand.cpp. 0 when done; a signal ends a merge at once, leaving the
// target as it was.
int runMerge(const MergeOptions& options, RunReport& report);
int runMerge(const MergeOptions& options);

// commands.cpp. The whole program: parses, dispatches and reports errors.
// Exit status 0 when done, 1 on failure, 2 on a bad command line, 128 +
// signal when stopped.
int runStill(std::span<const std::string_view> args);

} // namespace still
