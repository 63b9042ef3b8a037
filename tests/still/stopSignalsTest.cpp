// An ending by signal that comes while the temporary file is being created or
// removed, each case in a child process that the signal really ends.
#include "testFiles.h"
#include "tools/still/stopSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs step in a child process that has the stop signals installed and ends
// at once on the first one; its exit status, or -1 if a signal ended it
// without the handler.
template <typename Step> int statusOfChild(Step step)
{
    const pid_t child = fork();
    if (child == 0) {
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 2);
        still::installStopSignals();
        still::endAtOnceOnSignal("stopped\n");
        step();
        _exit(0);
    }
    int raw = 0;
    waitpid(child, &raw, 0);
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

TEST(StillStopSignals, AnEndingWaitsUntilTheTemporaryFileIsNotedOrForgotten)
{
    const struct {
        const char* what;
        bool renamedIntoPlace; // forgotten before the holder lets go
    } cases[] = {{"created, then noted", false}, {"renamed into place, then forgotten", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stilltest::ScratchFolder folder;
        const auto temporary = folder / ".out.tmp1";
        const auto target = folder / "out";
        const int status = statusOfChild([&] {
            const still::SignalEndingHeld held;
            std::ofstream(temporary) << "partial";
            // Lands between creating the file and noting it, as a signal from
            // outside may.
            raise(SIGTERM);
            still::noteTemporaryFile(temporary);
            if (c.renamedIntoPlace) {
                std::filesystem::rename(temporary, target);
                still::forgetTemporaryFile();
            }
        });
        EXPECT_EQ(status, 128 + SIGTERM);
        EXPECT_FALSE(std::filesystem::exists(temporary));
        EXPECT_EQ(std::filesystem::exists(target), c.renamedIntoPlace);
    }
}

} // namespace
