// Running the rezuro-still executable as its users do: to the end, or in the
// background to be stopped by real signals.
#pragma once

#include "testFiles.h"

#include <string>
#include <sys/types.h>

namespace stilltest {

struct ProgramRun {
    int status = -1; // the exit status; 128 + N for a process ended by signal N
    std::string out;
    std::string err;
};

std::string slurp(const std::filesystem::path& file);
bool contains(const std::string& text, const std::string& part);

// Runs the program in folder with the given arguments (no quoting needed),
// with the environment's settings before it.
ProgramRun runStill(const ScratchFolder& folder, const std::string& args, const std::string& env = "");

// The program started in folder, its output kept apart from the folder.
class RunningStill {
public:
    RunningStill(const ScratchFolder& folder, const std::string& args);
    ~RunningStill(); // kills the process if it still runs
    RunningStill(const RunningStill&) = delete;
    RunningStill& operator=(const RunningStill&) = delete;

    // Waits (at most a minute) until standard error holds text.
    bool waitForError(const std::string& text) const;
    void signal(int number) const;
    // Waits for the end; the status as runStill gives it.
    ProgramRun finish();

private:
    ScratchFolder logs_;
    pid_t pid_ = -1;
};

} // namespace stilltest
