// How rezuro-still fails, the one way: whatever cannot go on throws, and
// runStill (commands.cpp) reports it once, on standard error as
// "rezuro-still: <message>" through consoleReport's sayError, with the exit
// status. UsageError is a bad command line (exit 2, the usage follows);
// MismatchError a file the command line points at that holds another render
// (exit 2, the file left as it is); anything else exits 1: StillError from
// the tool itself, and the errors of the layers below it, which know nothing
// of the tool (ImageFileError from the file formats, DenoiseError from the
// denoiser, offscreen's GlFailure for an error GL records). A run stopped by
// a signal is no failure: it writes what it has and says so the same way
// (exit 128 + the signal). The one other voice on standard error is the
// signal handler (stopSignals.cpp), which may only write() its fixed words.
#pragma once

#include <stdexcept>
#include <string>

namespace still {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MismatchError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class StillError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace still
