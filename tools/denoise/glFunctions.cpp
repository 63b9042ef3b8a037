/*
 * Shared OpenGL helpers for the denoiser's fragment passes: building a one-shader program with
 * numbered outputs, setting uniforms by name, making float textures, binding input textures from
 * unit firstFreeUnit on, and turning GL errors into DenoiseError. Entry points newer than GL 1.1
 * go through DENOISE_GL, while 1.1 calls are made directly.
 */
#include "tools/denoise/glFunctions.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace denoise {

namespace {

// The compile log of a shader or the link log of a program.
template <typename GetIv, typename GetLog>
std::string infoLog(GLuint object, const char* getIv, const char* getLog)
{
    GLint length = 0;
    glFunction<GetIv>(getIv)(object, GL_INFO_LOG_LENGTH, &length);
    // At least one byte, so that data() is a valid empty string even when the driver reports no
    // log.
    std::vector<char> text(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glFunction<GetLog>(getLog)(object, length, nullptr, text.data());
    return text.data();
}

} // namespace

GLuint buildFragmentProgram(const char* source, const char* what, std::initializer_list<const char*> outputs)
{
    const GLuint shader = DENOISE_GL(PFNGLCREATESHADERPROC, glCreateShader)(GL_FRAGMENT_SHADER);
    DENOISE_GL(PFNGLSHADERSOURCEPROC, glShaderSource)(shader, 1, &source, nullptr);
    DENOISE_GL(PFNGLCOMPILESHADERPROC, glCompileShader)(shader);
    GLint compiled = 0;
    DENOISE_GL(PFNGLGETSHADERIVPROC, glGetShaderiv)(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled)
        throw DenoiseError(std::string("the ") + what + " shader does not compile:\n" +
                           infoLog<PFNGLGETSHADERIVPROC, PFNGLGETSHADERINFOLOGPROC>(shader, "glGetShaderiv",
                                                                                   "glGetShaderInfoLog"));

    const GLuint program = DENOISE_GL(PFNGLCREATEPROGRAMPROC, glCreateProgram)();
    DENOISE_GL(PFNGLATTACHSHADERPROC, glAttachShader)(program, shader);
    // Bindings take effect only at link time, so they must come before glLinkProgram; outputs
    // {"colour", "moment"} get locations 0 and 1.
    GLuint location = 0;
    for (const char* output : outputs)
        DENOISE_GL(PFNGLBINDFRAGDATALOCATIONPROC, glBindFragDataLocation)(program, location++, output);
    DENOISE_GL(PFNGLLINKPROGRAMPROC, glLinkProgram)(program);
    GLint linked = 0;
    DENOISE_GL(PFNGLGETPROGRAMIVPROC, glGetProgramiv)(program, GL_LINK_STATUS, &linked);
    if (!linked)
        throw DenoiseError(std::string("the ") + what + " program does not link:\n" +
                           infoLog<PFNGLGETPROGRAMIVPROC, PFNGLGETPROGRAMINFOLOGPROC>(program, "glGetProgramiv",
                                                                                     "glGetProgramInfoLog"));
    return program;
}

void setUniform(GLuint program, const char* name, GLint value)
{
    // The location is looked up on every call, and the value goes to the program in use, so
    // `program` must already be current. An unknown name gives location -1, which GL silently
    // ignores.
    const GLint location = DENOISE_GL(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)(program, name);
    DENOISE_GL(PFNGLUNIFORM1IPROC, glUniform1i)(location, value);
}

void setUniform(GLuint program, const char* name, GLfloat value)
{
    const GLint location = DENOISE_GL(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)(program, name);
    DENOISE_GL(PFNGLUNIFORM1FPROC, glUniform1f)(location, value);
}

void setUniform(GLuint program, const char* name, GLfloat x, GLfloat y, GLfloat z)
{
    const GLint location = DENOISE_GL(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)(program, name);
    DENOISE_GL(PFNGLUNIFORM3FPROC, glUniform3f)(location, x, y, z);
}

GLuint makeFloatTexture(int width, int height, GLenum format, const float* pixels)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Float rows are always multiples of 4 bytes, so this alignment fits any width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // Storage is always RGBA32F; with format GL_RGB each texel's alpha reads as 1. Null pixels
    // only allocate. The texture is left bound on the active unit.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, format, GL_FLOAT, pixels);
    return texture;
}

void bindInputs(GLuint program, std::initializer_list<std::pair<const char*, GLuint>> inputs)
{
    // Two inputs land on units 3 and 4, and their sampler uniforms are set to 3 and 4.
    GLint unit = firstFreeUnit;
    for (const auto& [name, texture] : inputs) {
        DENOISE_GL(PFNGLACTIVETEXTUREPROC, glActiveTexture)(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, texture);
        setUniform(program, name, unit);
        ++unit;
    }
    // Later glBindTexture calls then hit unit 0 instead of replacing the last input.
    DENOISE_GL(PFNGLACTIVETEXTUREPROC, glActiveTexture)(GL_TEXTURE0);
}

void checkGl(const char* during)
{
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR)
        return;
    // Drains any further queued errors, so the next check reports only new ones; only the first is
    // named.
    while (glGetError() != GL_NO_ERROR) {
    }
    char text[64];
    std::snprintf(text, sizeof text, "OpenGL reported error 0x%04X ", error);
    throw DenoiseError(text + std::string(during));
}

} // namespace denoise
