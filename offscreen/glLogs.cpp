/*
 * Reads a shader's or a program's info log into a std::string through one template, which takes
 * the length query and the log query by type and by name.
 */
#include "offscreen/glLogs.h"

#include "gpu/glFunctionLookup.h"

#include <GL/glext.h>

namespace offscreen {
namespace {

template <typename GetLength, typename GetLog>
std::string infoLog(GLuint object, const char* getLength, const char* getLog)
{
    GLint length = 0;
    glEntry<GetLength>(getLength)(object, GL_INFO_LOG_LENGTH, &length);
    // A length of 0 or 1 means there is no log, or only its terminating zero.
    if (length <= 1)
        return {};
    std::string log(static_cast<std::size_t>(length), '\0');
    GLsizei written = 0;
    glEntry<GetLog>(getLog)(object, length, &written, log.data());
    // Drops the zero the driver wrote; a count outside 1 to length-1 gives an empty string.
    log.resize(static_cast<std::size_t>(written > 0 && written < length ? written : 0));
    return log;
}

} // namespace

std::string shaderLog(GLuint shader)
{
    return infoLog<PFNGLGETSHADERIVPROC, PFNGLGETSHADERINFOLOGPROC>(shader, "glGetShaderiv", "glGetShaderInfoLog");
}

std::string programLog(GLuint program)
{
    return infoLog<PFNGLGETPROGRAMIVPROC, PFNGLGETPROGRAMINFOLOGPROC>(program, "glGetProgramiv",
                                                                      "glGetProgramInfoLog");
}

} // namespace offscreen
