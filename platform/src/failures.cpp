// The layer's one error channel: standard error, and the kinds reported so far.
#include "failures.h"

#include <cstdio>

namespace {

struct FailureLog {
    unsigned reportedKinds = 0; // bit k: PlatformFailure k has been reported
};

FailureLog failures;

unsigned bitOf(PlatformFailure kind) { return 1u << static_cast<unsigned>(kind); }

} // namespace

namespace platform {

void reportFailure(PlatformFailure kind, const std::string& what)
{
    failures.reportedKinds |= bitOf(kind);
    std::fprintf(stderr, "rezuro platform: %s\n", what.c_str());
    std::fflush(stderr);
}

} // namespace platform

bool platformReported(PlatformFailure kind) { return (failures.reportedKinds & bitOf(kind)) != 0; }
