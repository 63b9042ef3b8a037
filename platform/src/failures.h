// The layer's one error channel (see platformErrors.h).
#pragma once

#include <platformErrors.h>

#include <string>

namespace platform {

// Writes "rezuro platform: <what>" on standard error and remembers the kind.
void reportFailure(PlatformFailure kind, const std::string& what);

} // namespace platform
