/*
 * Each GL entry point used here beyond OpenGL 1.1 is looked up by name through glEntry on every
 * call, and the arguments are passed straight through. The program and shader info logs share one
 * helper, which is given the names of the length query and of the log call.
 */
#include "tools/still/glCalls.h"

#include <vector>

namespace still::gl {
namespace {

typedef void(APIENTRY* GetObjectIv)(GLuint, GLenum, GLint*);
typedef void(APIENTRY* GetInfoLog)(GLuint, GLsizei, GLsizei*, char*);
typedef void(APIENTRY* GetAttachedShaders)(GLuint, GLsizei, GLsizei*, GLuint*);
typedef GLenum(APIENTRY* CheckFramebufferStatus)(GLenum);

// GL counts the terminating null in GL_INFO_LOG_LENGTH, so a length of 0 or 1 means an empty log
// and nothing is fetched.
std::string infoLog(const char* getLength, const char* getLog, GLuint object)
{
    GLint length = 0;
    glEntry<GetObjectIv>(getLength)(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1) {
        return {};
    }
    std::vector<char> text(static_cast<std::size_t>(length), '\0');
    glEntry<GetInfoLog>(getLog)(object, length, nullptr, text.data());
    std::string log(text.data());
    // Trailing newlines and spaces are trimmed, so a log of "error\n " comes back as "error".
    while (!log.empty() && (log.back() == '\n' || log.back() == ' ')) {
        log.pop_back();
    }
    return log;
}

} // namespace

void getProgramiv(GLuint program, GLenum name, GLint* value)
{
    glEntry<GetObjectIv>("glGetProgramiv")(program, name, value);
}

void getShaderiv(GLuint shader, GLenum name, GLint* value)
{
    glEntry<GetObjectIv>("glGetShaderiv")(shader, name, value);
}

std::string programInfoLog(GLuint program) { return infoLog("glGetProgramiv", "glGetProgramInfoLog", program); }

std::string shaderInfoLog(GLuint shader) { return infoLog("glGetShaderiv", "glGetShaderInfoLog", shader); }

// shaders must have room for at least `most` names; the count returned is how many GL wrote there.
int attachedShaders(GLuint program, GLuint* shaders, int most)
{
    GLsizei count = 0;
    glEntry<GetAttachedShaders>("glGetAttachedShaders")(program, most, &count, shaders);
    return count;
}

void bindFramebuffer(GLenum target, GLuint framebuffer)
{
    glEntry<GlBindFramebufferFn>("glBindFramebuffer")(target, framebuffer);
}

void framebufferTexture2D(GLenum target, GLenum attachment, GLenum textureTarget, GLuint texture, GLint level)
{
    glEntry<GlFramebufferTexture2DFn>("glFramebufferTexture2D")(target, attachment, textureTarget, texture, level);
}

GLenum checkFramebufferStatus(GLenum target)
{
    return glEntry<CheckFramebufferStatus>("glCheckFramebufferStatus")(target);
}

} // namespace still::gl
