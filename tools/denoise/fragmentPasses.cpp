/*
 * Helpers shared by the denoiser's passes. They build a program from one fragment shader with its
 * outputs bound to numbered locations, set uniforms by name, make nearest-sampled float textures,
 * and bind a pass's input textures to units from firstFreeUnit up. bindInputs leaves unit 0
 * active, and the passes rely on that when they bind unit 0's texture themselves.
 */
#include "tools/denoise/fragmentPasses.h"

#include "offscreen/glLogs.h"

namespace denoise {

GLuint buildFragmentProgram(const char* source, const char* what, std::initializer_list<const char*> outputs)
{
    const GLuint shader = GL_ENTRY(PFNGLCREATESHADERPROC, glCreateShader)(GL_FRAGMENT_SHADER);
    GL_ENTRY(PFNGLSHADERSOURCEPROC, glShaderSource)(shader, 1, &source, nullptr);
    GL_ENTRY(PFNGLCOMPILESHADERPROC, glCompileShader)(shader);
    GLint compiled = 0;
    GL_ENTRY(PFNGLGETSHADERIVPROC, glGetShaderiv)(shader, GL_COMPILE_STATUS, &compiled);
    // A failed compile or link throws with the driver's log, naming the pass by what.
    if (!compiled)
        throw DenoiseError(std::string("the ") + what + " shader does not compile:\n" +
                           offscreen::shaderLog(shader));

    const GLuint program = GL_ENTRY(PFNGLCREATEPROGRAMPROC, glCreateProgram)();
    GL_ENTRY(PFNGLATTACHSHADERPROC, glAttachShader)(program, shader);
    GLuint location = 0;
    // Locations take effect only at link, so they are bound before linking: the first name gets
    // location 0, the next 1, and so on.
    for (const char* output : outputs)
        GL_ENTRY(PFNGLBINDFRAGDATALOCATIONPROC, glBindFragDataLocation)(program, location++, output);
    GL_ENTRY(PFNGLLINKPROGRAMPROC, glLinkProgram)(program);
    GLint linked = 0;
    GL_ENTRY(PFNGLGETPROGRAMIVPROC, glGetProgramiv)(program, GL_LINK_STATUS, &linked);
    if (!linked)
        throw DenoiseError(std::string("the ") + what + " program does not link:\n" +
                           offscreen::programLog(program));
    return program;
}

// Sets the uniform on the program in use; program only serves the lookup, so glUseProgram must
// come first. A name the program lacks gives location -1, which GL ignores.
void setUniform(GLuint program, const char* name, GLint value)
{
    const GLint location = GL_ENTRY(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)(program, name);
    GL_ENTRY(PFNGLUNIFORM1IPROC, glUniform1i)(location, value);
}

void setUniform(GLuint program, const char* name, GLfloat value)
{
    const GLint location = GL_ENTRY(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)(program, name);
    GL_ENTRY(PFNGLUNIFORM1FPROC, glUniform1f)(location, value);
}

void setUniform(GLuint program, const char* name, GLfloat x, GLfloat y, GLfloat z)
{
    const GLint location = GL_ENTRY(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)(program, name);
    GL_ENTRY(PFNGLUNIFORM3FPROC, glUniform3f)(location, x, y, z);
}

GLuint makeFloatTexture(int width, int height, GLenum format, const float* pixels)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // Nearest sampling and clamped edges make each texel fetch return exactly one pixel's sums,
    // with none blended from a neighbour.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // With pixels null, the storage is allocated but its contents are undefined; the texture is
    // left bound on the active unit.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, width, height, 0, format, GL_FLOAT, pixels);
    return texture;
}

void bindInputs(GLuint program, std::initializer_list<std::pair<const char*, GLuint>> inputs)
{
    // Inputs take units firstFreeUnit, firstFreeUnit+1 and so on, in list order, and each name's
    // sampler is set to its unit.
    GLint unit = firstFreeUnit;
    for (const auto& [name, texture] : inputs) {
        GL_ENTRY(PFNGLACTIVETEXTUREPROC, glActiveTexture)(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, texture);
        setUniform(program, name, unit);
        ++unit;
    }
    // Unit 0 is made active again, so the caller's later glBindTexture calls land on unit 0.
    GL_ENTRY(PFNGLACTIVETEXTUREPROC, glActiveTexture)(GL_TEXTURE0);
}

} // namespace denoise
