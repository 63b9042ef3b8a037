// The clock behind GetTickCount. Alone in its file on purpose: a test build
// may link a clock of its own in front of it (one it can move near the
// counter's wrap), and then this file is not linked at all.
#include "kernel32_clock.h"

#include <chrono>

namespace platform {

std::uint64_t clockMilliseconds()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

} // namespace platform
