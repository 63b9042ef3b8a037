/*
 * Turns GL trouble into GlFailure exceptions: it installs a lookup handler that throws for missing
 * functions, and it checks glGetError after a step, naming the first code recorded.
 */
#include "offscreen/glFailures.h"

#include "gpu/glFunctionLookup.h"

#include <cstdio>

namespace offscreen {
namespace {

void throwMissing(const char* name) { throw GlFailure(std::string("the OpenGL driver does not offer ") + name); }

} // namespace

void failOnMissingGlFunctions() { setMissingGlFunctionHandler(throwMissing); }

std::string glErrorName(GLenum error)
{
    switch (error) {
    case GL_INVALID_ENUM:
        return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
        return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
        return "GL_INVALID_OPERATION";
    case GL_OUT_OF_MEMORY:
        return "GL_OUT_OF_MEMORY";
    default: {
        char text[16];
        // With its prefix, a 32-bit code takes at most ten characters, so the 16 bytes always hold
        // it.
        std::snprintf(text, sizeof text, "0x%04X", error);
        return text;
    }
    }
}

void throwIfGlError(const char* during)
{
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR)
        return;
    // Drains every further recorded error, so the next check starts clean.
    while (glGetError() != GL_NO_ERROR) {
    }
    throw GlFailure("OpenGL reported " + glErrorName(error) + " " + during);
}

} // namespace offscreen
