// The clock behind GetTickCount.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds of a steady clock (since boot on Linux). GetTickCount keeps
// the low 32 bits.
std::uint64_t clockMilliseconds();

} // namespace platform
