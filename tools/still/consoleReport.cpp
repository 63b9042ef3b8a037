/*
 * Writes the tool's console lines: say prints to standard output unless quiet and flushes at once,
 * while errors, warnings and notices go through one routine that flushes standard output first,
 * then hands the message to the channel set by setErrorChannel if there is one, or else prints it
 * on standard error after the program's name.
 */
#include "tools/still/consoleReport.h"

#include <cstdio>
#include <utility>

namespace still {

void say(bool quiet, const std::string& line)
{
    if (!quiet) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
}

namespace {

std::function<void(Severity, const std::string&)>& errorChannel()
{
    // A function-local static, made on first use, so it exists before any caller; it stays empty
    // until setErrorChannel fills it.
    static std::function<void(Severity, const std::string&)> channel;
    return channel;
}

void sayOnStderr(Severity severity, const std::string& message)
{
    std::fflush(stdout);
    if (errorChannel()) {
        errorChannel()(severity, message);
        return;
    }
    // Only warnings get a tag; a notice prints just like an error.
    std::fprintf(stderr, "rezuro-still: %s%s\n", severity == Severity::warning ? "warning: " : "", message.c_str());
}

} // namespace

void setErrorChannel(std::function<void(Severity, const std::string&)> channel)
{
    errorChannel() = std::move(channel);
}

void sayError(const std::string& message) { sayOnStderr(Severity::error, message); }

void sayWarning(const std::string& message) { sayOnStderr(Severity::warning, message); }

void sayNotice(const std::string& message) { sayOnStderr(Severity::notice, message); }

std::string samplesText(const SumImage& image)
{
    return "samples " + std::to_string(image.firstSample) + "-" + std::to_string(image.lastSample) + " (" +
           std::to_string(image.sampleCount) + ")";
}

std::string secondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

} // namespace still
