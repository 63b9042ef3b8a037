// What rezuro-still says on the console, apart from the progress display: the
// lines of a finished run (standard output, kept back by --quiet) and errors
// (standard error, always, each line starting with the program's name).
#pragma once

#include "tools/still/imageFiles/sumImage.h"

#include <functional>
#include <string>

namespace still {

// How bad a line on standard error is: a failure, something the user should
// know that did not stop the run, or a plain account (what a stop kept).
enum class Severity { error, warning, notice };

// Where sayError and the others send their messages instead of the console's
// text lines (the JSON progress stream while --progress json is on); an empty
// function puts the console back.
void setErrorChannel(std::function<void(Severity, const std::string& message)> channel);

// A line on standard output unless quiet, visible at once.
void say(bool quiet, const std::string& line);
// "rezuro-still: " and the message on standard error, after whatever standard
// output holds; the one way the tool reports a failure.
void sayError(const std::string& message);
// The same for what is not a failure but is said even when quiet.
void sayWarning(const std::string& message);
void sayNotice(const std::string& message);

// "samples 3-9 (7)".
std::string samplesText(const SumImage& image);
// "1.25 s".
std::string secondsText(double seconds);

} // namespace still
