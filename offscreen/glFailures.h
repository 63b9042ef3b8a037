// How GL goes wrong for the tools: a GlFailure exception, which the tool
// reports as an error. Missing functions (once the tool has chosen this
// policy) and the errors GL records both end up here.
#pragma once

#include <windows.h>
#include <GL/gl.h>

#include <stdexcept>
#include <string>

namespace offscreen {

class GlFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// From now on a GL function the driver lacks throws GlFailure ("the OpenGL
// driver does not offer NAME") at the point it is looked up, instead of the
// live program's report, quit and stand-in.
void failOnMissingGlFunctions();

// GL_INVALID_ENUM and the like by name; other codes in hex.
std::string glErrorName(GLenum error);

// Throws GlFailure ("OpenGL reported GL_INVALID_VALUE while ...") when GL has
// recorded an error; the rest are drained so that the message names the first.
void throwIfGlError(const char* during);

} // namespace offscreen
