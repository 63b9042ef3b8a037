// The handler only does what a signal handler may safely do: it sets the
// close request and writes the signal's number to a pipe. A watcher thread
// reads the pipe and does the rest (a word on standard error, or giving the
// display back and ending the process), which a handler could not do safely.
// A signal may land on any thread (the GL driver and SDL run their own).
#include "termination_signals.h"

#include "display_modes.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace platform {
namespace {

// The close request: set by the handler, taken by the pump with an exchange,
// so a signal between a look and a reset cannot be lost.
std::atomic<bool> requested{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// Set once the program has posted its quit while its windows were up.
std::atomic<bool> quitPosted{false};
std::atomic<bool> boxShown{false};
std::atomic<bool> ending{false};

bool windowsCatch = false;
bool installed = false;
int signalPipe[2] = {-1, -1};

constexpr std::array<int, 3> caughtSignals{SIGINT, SIGTERM, SIGHUP};
std::array<struct sigaction, 3> previous{};

constexpr int quitPendingBit = 0x80; // signal numbers stay below 64

extern "C" void onTerminationSignal(int sig)
{
    const int savedErrno = errno;
    // A quit is pending while an earlier request waits for the pump or once
    // the program has posted its quit; the top bit tells the watcher so.
    const bool pending = requested.exchange(true) || quitPosted.load();
    const unsigned char byte = static_cast<unsigned char>(sig | (pending ? quitPendingBit : 0));
    // Non-blocking: with the pipe full, the watcher has plenty to do already.
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

// Ends the process by the signal itself, so that a calling shell sees how it
// ended (status 128 + signal number) and stops a script as it should.
[[noreturn]] void endBy(int sig)
{
    std::fflush(stderr);
    struct sigaction byDefault{};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(sig, &byDefault, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(sig);
    _exit(128 + sig);
}

// Kills our child processes: while a box is up, the only ones are the box's
// (zenity, or the process SDL forks for its X11 box). They hold nothing that
// needs tidying, and may have inherited our handler, so SIGKILL it is.
void killChildProcesses()
{
    const std::string self = std::to_string(getpid());
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // pid (command) state ppid ...; the command may itself hold ')'.
        const std::size_t end = line.rfind(')');
        if (end == std::string::npos)
            continue;
        std::istringstream rest(line.substr(end + 1));
        std::string state, parent;
        rest >> state >> parent;
        const pid_t child = static_cast<pid_t>(std::strtol(entry.path().filename().c_str(), nullptr, 10));
        if (parent == self && child > 0)
            kill(child, SIGKILL);
    }
}

void watch()
{
    for (;;) {
        unsigned char byte = 0;
        const ssize_t got = read(signalPipe[0], &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != 1)
            return;
        const int sig = byte & ~quitPendingBit;
        if (boxShown.load()) {
            ending.store(true);
            killChildProcesses();
            endBy(sig);
        }
        if ((byte & quitPendingBit) == 0) {
            std::fputs("rezuro: stopping after the frame in progress and the next one; "
                       "press Ctrl+C again to stop now.\n",
                       stderr);
            std::fflush(stderr);
            continue;
        }
        ending.store(true);
        restoreDisplayAtOnce();
        std::fputs("rezuro: stopped at once; display mode and pointer restored.\n", stderr);
        endBy(sig);
    }
}

void startWatcher()
{
    static bool started = false;
    if (started)
        return;
    if (pipe2(signalPipe, O_CLOEXEC) != 0)
        return;
    fcntl(signalPipe[1], F_SETFL, O_NONBLOCK);
    // The watcher itself never takes the signals, so that the handler never
    // interrupts the thread that acts on it.
    sigset_t blocked, old;
    sigemptyset(&blocked);
    for (int sig : caughtSignals)
        sigaddset(&blocked, sig);
    pthread_sigmask(SIG_BLOCK, &blocked, &old);
    std::thread(watch).detach();
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    started = true;
}

void install(bool on)
{
    if (on == installed)
        return;
    if (on)
        startWatcher();
    for (std::size_t i = 0; i < caughtSignals.size(); ++i) {
        if (on) {
            struct sigaction action{};
            action.sa_handler = onTerminationSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            sigaction(caughtSignals[i], &action, &previous[i]);
        } else {
            sigaction(caughtSignals[i], &previous[i], nullptr);
        }
    }
    installed = on;
}

} // namespace

void catchTerminationSignals(bool on)
{
    windowsCatch = on;
    if (!on)
        quitPosted.store(false);
    install(windowsCatch || boxShown.load());
}

bool takeTerminationRequest() { return requested.exchange(false); }

void messageBoxShown(bool on)
{
    boxShown.store(on);
    install(windowsCatch || on);
}

void noteQuitPosted()
{
    if (windowsCatch)
        quitPosted.store(true);
}

bool terminationUnderway() { return ending.load(); }

} // namespace platform
