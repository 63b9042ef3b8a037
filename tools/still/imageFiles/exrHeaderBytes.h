// An OpenEXR header checked as stored, before OpenEXR parses it. OpenEXR
// trusts the sizes a header declares: it allocates an attribute's declared
// size before reading it, and reads some attribute types by their own layout
// rather than by that size, after which it takes later bytes for sizes. So
// every attribute must fit in the file, and every type OpenEXR knows must be
// exactly as long as its layout; then no header can make the parser allocate
// more than the file holds.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

namespace still {

struct ExrHeaderBytes {
    int version = 0;     // the version field: flags for tiled, long names, deep, multi-part
    std::string problem; // empty when the header may be given to OpenEXR
};

// in is at the file's first byte; length is the file's length in bytes.
ExrHeaderBytes checkExrHeaderBytes(std::istream& in, std::uint64_t length);

} // namespace still
