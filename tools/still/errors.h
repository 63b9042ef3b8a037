// The ways rezuro-still fails: a bad command line (exit 2, with a pointer to
// --help), a file the command line points at that holds another render
// (exit 2, the file left as it is) and anything that goes wrong while working
// (exit 1, with a message).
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
