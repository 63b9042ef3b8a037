// What rezuro-still says on the console, apart from the progress display: the
// lines of a finished run (standard output, kept back by --quiet) and errors
// (standard error, always, each line starting with the program's name).
#pragma once

#include "tools/still/imageFiles/sumImage.h"

#include <string>

namespace still {

// A line on standard output unless quiet, visible at once.
void say(bool quiet, const std::string& line);
// "rezuro-still: " and the message on standard error, after whatever standard
// output holds; the one way the tool reports a failure.
void sayError(const std::string& message);

// "samples 3-9 (7)".
std::string samplesText(const SumImage& image);
// "1.25 s".
std::string secondsText(double seconds);

} // namespace still
