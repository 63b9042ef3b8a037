#include "tools/still/consoleReport.h"

#include <cstdio>

namespace still {

void say(bool quiet, const std::string& line)
{
    if (!quiet) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
}

void sayError(const std::string& message)
{
    std::fflush(stdout);
    std::fprintf(stderr, "rezuro-still: %s\n", message.c_str());
}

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
