#include "tools/still/stopSignals.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <string>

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

[[noreturn]] void endNow(int signal)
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
    }
    if (earlier != 0) {
        if (secondMessageSet.load()) {
            say(secondMessage, secondMessageLength.load());
        } else {
            say(secondText, sizeof secondText - 1);
        }
        endNow(signal);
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

} // namespace still
