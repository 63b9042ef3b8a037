#include "tools/still/stopSignals.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace still {
namespace {

// The handler reads these with plain, async-signal-safe operations only: no
// allocation, no locks, no stdio.
std::atomic<int> receivedSignal{0};
std::atomic<bool> atOnce{false};

char temporaryName[4096];
std::atomic<bool> temporaryNoted{false};

char atOnceMessage[1024];
std::atomic<std::size_t> atOnceMessageLength{0};

constexpr char stoppingText[] = "\nrezuro-still: stopping at the end of this tile to save what is rendered; "
                                "a second signal stops at once\n";
constexpr char secondText[] = "\nrezuro-still: second signal, stopped at once; samples since the last saved "
                              "file are lost\n";

// Replaced by setStopSignalTexts; a length of 0 writes nothing.
char stoppingMessage[1024];
std::atomic<std::size_t> stoppingMessageLength{0};
std::atomic<bool> stoppingMessageSet{false};
char secondMessage[1024];
std::atomic<std::size_t> secondMessageLength{0};
std::atomic<bool> secondMessageSet{false};

void say(const char* text, std::size_t length)
{
#ifdef _WIN32
    _write(2, text, static_cast<unsigned>(length));
#else
    while (length > 0) {
        const ssize_t written = write(2, text, length);
        if (written <= 0) {
            return;
        }
        text += written;
        length -= static_cast<std::size_t>(written);
    }
#endif
}

// Whether an ending by signal may go ahead now. Free: it may; held: the main
// code is between creating (or removing) the temporary file and noting it, and
// the ending waits; a negative value is held with the signal -value waiting;
// ending: a handler is ending the process. Handlers may run on any thread.
constexpr int endingFree = 0;
constexpr int endingHeld = 1;
constexpr int endingUnderway = 2;
std::atomic<int> endingState{endingFree};
static_assert(std::atomic<int>::is_always_lock_free);

[[noreturn]] void removeTemporaryAndExit(int signal)
{
    if (temporaryNoted.load()) {
#ifdef _WIN32
        _unlink(temporaryName);
#else
        unlink(temporaryName);
#endif
    }
    _exit(128 + signal);
}

// Ends the process at once, or, while the ending is held, leaves the signal
// for the holder to end by as it lets go.
void endNow(int signal)
{
    int state = endingFree;
    for (;;) {
        if (state == endingFree) {
            if (endingState.compare_exchange_weak(state, endingUnderway)) {
                removeTemporaryAndExit(signal);
            }
        } else if (state == endingHeld) {
            if (endingState.compare_exchange_weak(state, -signal)) {
                return;
            }
        } else {
            // Already ending, or an ending already waits.
            return;
        }
    }
}

void onStopSignal(int signal)
{
#ifdef _WIN32
    // The Windows runtime restores the default action before calling.
    std::signal(signal, onStopSignal);
#endif
    const int earlier = receivedSignal.exchange(signal);
    if (atOnce.load()) {
        say(atOnceMessage, atOnceMessageLength.load());
        endNow(signal);
        return;
    }
    if (earlier != 0) {
        if (secondMessageSet.load()) {
            say(secondMessage, secondMessageLength.load());
        } else {
            say(secondText, sizeof secondText - 1);
        }
        endNow(signal);
        return;
    }
    if (stoppingMessageSet.load()) {
        say(stoppingMessage, stoppingMessageLength.load());
    } else {
        say(stoppingText, sizeof stoppingText - 1);
    }
}

} // namespace

void installStopSignals()
{
#ifdef _WIN32
    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    std::signal(SIGBREAK, onStopSignal);
#else
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Reads and writes in progress carry on rather than fail with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
#endif
}

int stopSignal() { return receivedSignal.load(); }

void endAtOnceOnSignal(std::string_view message)
{
    atOnceMessageLength.store(0);
    const std::size_t length = std::min(message.size(), sizeof atOnceMessage);
    std::memcpy(atOnceMessage, message.data(), length);
    atOnceMessageLength.store(length);
    atOnce.store(true);
}

void setStopSignalTexts(std::string_view stopping, std::string_view second)
{
    const auto keep = [](std::string_view text, char* buffer, std::size_t size, std::atomic<std::size_t>& length,
                         std::atomic<bool>& set) {
        set.store(false);
        length.store(0);
        const std::size_t n = std::min(text.size(), size);
        std::memcpy(buffer, text.data(), n);
        length.store(n);
        set.store(true);
    };
    keep(stopping, stoppingMessage, sizeof stoppingMessage, stoppingMessageLength, stoppingMessageSet);
    keep(second, secondMessage, sizeof secondMessage, secondMessageLength, secondMessageSet);
}

void noteTemporaryFile(const std::filesystem::path& file)
{
    temporaryNoted.store(false);
    const std::string name = file.string();
    if (name.size() < sizeof temporaryName) {
        std::memcpy(temporaryName, name.c_str(), name.size() + 1);
        temporaryNoted.store(true);
    }
}

void forgetTemporaryFile() { temporaryNoted.store(false); }

SignalEndingHeld::SignalEndingHeld()
{
    int state = endingFree;
    while (!endingState.compare_exchange_weak(state, endingHeld)) {
        if (state == endingUnderway) {
            // A handler on another thread is ending the process; it will not
            // come back, and nothing may be created meanwhile.
            for (;;) {
                std::this_thread::sleep_for(std::chrono::seconds(1));
            }
        }
        if (state != endingFree) {
            // Held on another thread: it lets go within a file operation.
            std::this_thread::yield();
        }
        state = endingFree;
    }
}

SignalEndingHeld::~SignalEndingHeld()
{
    int state = endingHeld;
    if (!endingState.compare_exchange_strong(state, endingFree)) {
        // A signal came meanwhile and asked to end at once.
        endingState.store(endingUnderway);
        removeTemporaryAndExit(-state);
    }
}

} // namespace still
