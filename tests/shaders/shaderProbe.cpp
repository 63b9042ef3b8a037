/*
 * Runs small GLSL test programs on top of the path tracer's shader library in an offscreen GL
 * context, and reads back one result per test case. ready() makes the context, a framebuffer and
 * the default label and lettering textures once. program() builds the library, a prelude and a
 * test main into one fragment shader and caches it by the main's text. run() packs the cases into
 * a float texture, draws a strip with one pixel per case and returns each pixel's RGB. All GL
 * names live in one shared GlState, so every other call assumes ready() has returned true.
 */
#include "shaderProbe.h"

#include <windows.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <map>
#include <regex>
#include <stdexcept>

#include "gpu/glFunctionLookup.h"
#include "offscreen/glLogs.h"
#include "pathTracerLibrary.h"
#include "shaders/shaderSources.h"
#include "tests/support/testGLContext.h"

namespace probe {

namespace {

// Input texels are read per case and row; the probe's own samplers sit on a
// unit the path tracer does not use.
const char* const probePrelude =
    "\nuniform sampler2D ti;\n"
    "vec4 arg(int j){return texelFetch(ti,ivec2(gl_FragCoord.xy)+ivec2(0,j),0);}\n";

struct GlState {
    GLuint label = 0;
    GLuint lettering = 0;
    GLuint inputs = 0;
    GLuint target = 0;
    GLuint earlier = 0;
    GLuint framebuffer = 0;
    // Keyed by the exact test main text; a text that fails to compile or link is never stored, so
    // it fails afresh on each call.
    std::map<std::string, GLuint> programs;
};

GlState& gl()
{
    static GlState state;
    return state;
}

GLuint program(const std::string& testMain)
{
    auto& cache = gl().programs;
    if (auto found = cache.find(testMain); found != cache.end())
        return found->second;
    // Checked before compiling so that such a text fails with the offending snippet rather than
    // with a driver log.
    if (const std::string at = macroBeforeCloseParen(testMain); !at.empty())
        throw std::runtime_error("test main puts a macro name before ')': " + at);

    // The prelude declares the ti sampler and arg(j), through which the test main reads row j of
    // its own case.
    const std::string text = std::string(pathTracerLibrarySource) + probePrelude + testMain;
    const char* source = text.c_str();
    const GLuint shader = GL_ENTRY(PFNGLCREATESHADERPROC, glCreateShader)(GL_FRAGMENT_SHADER);
    GL_ENTRY(PFNGLSHADERSOURCEPROC, glShaderSource)(shader, 1, &source, nullptr);
    GL_ENTRY(PFNGLCOMPILESHADERPROC, glCompileShader)(shader);
    GLint compiled = 0;
    GL_ENTRY(PFNGLGETSHADERIVPROC, glGetShaderiv)(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled)
        throw std::runtime_error("probe does not compile:\n" + offscreen::shaderLog(shader));
    const GLuint linked = GL_ENTRY(PFNGLCREATEPROGRAMPROC, glCreateProgram)();
    GL_ENTRY(PFNGLATTACHSHADERPROC, glAttachShader)(linked, shader);
    GL_ENTRY(PFNGLLINKPROGRAMPROC, glLinkProgram)(linked);
    GLint ok = 0;
    GL_ENTRY(PFNGLGETPROGRAMIVPROC, glGetProgramiv)(linked, GL_LINK_STATUS, &ok);
    if (!ok)
        throw std::runtime_error("probe does not link:\n" + offscreen::programLog(linked));
    cache.emplace(testMain, linked);
    return linked;
}

// Makes unit 0 active again at the end, so later binds in run() land on unit 0.
void upload(GLuint& texture, GLenum unit, const std::uint8_t* rgba, int size)
{
    if (texture == 0)
        glGenTextures(1, &texture);
    GL_ENTRY(PFNGLACTIVETEXTUREPROC, glActiveTexture)(unit);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    GL_ENTRY(PFNGLACTIVETEXTUREPROC, glActiveTexture)(GL_TEXTURE0);
}

void floatTexture(GLuint& texture, int w, int h, const float* data)
{
    if (texture == 0)
        glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, w, h, 0, GL_RGBA, GL_FLOAT, data);
}

} // namespace

// Runs once; a false result is cached too, so a failed context is not retried.
bool ready()
{
    static const bool made = [] {
        if (!createTestGLContext(64, 64))
            return false;
        GL_ENTRY(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)(1, &gl().framebuffer);
        resetTextures();
        return true;
    }();
    return made;
}

// Compiles without linking and deletes the shader; the log is filled on success as well.
bool compiles(const std::string& text, std::string* log)
{
    const char* source = text.c_str();
    const GLuint shader = GL_ENTRY(PFNGLCREATESHADERPROC, glCreateShader)(GL_FRAGMENT_SHADER);
    GL_ENTRY(PFNGLSHADERSOURCEPROC, glShaderSource)(shader, 1, &source, nullptr);
    GL_ENTRY(PFNGLCOMPILESHADERPROC, glCompileShader)(shader);
    GLint compiled = 0;
    GL_ENTRY(PFNGLGETSHADERIVPROC, glGetShaderiv)(shader, GL_COMPILE_STATUS, &compiled);
    if (log != nullptr)
        *log = offscreen::shaderLog(shader);
    GL_ENTRY(PFNGLDELETESHADERPROC, glDeleteShader)(shader);
    return compiled != 0;
}

std::vector<std::uint8_t> uniformTexture(int size, std::uint8_t value)
{
    // Widened to size_t before multiplying; size 4 gives 4*4*4 = 64 bytes.
    return std::vector<std::uint8_t>(static_cast<size_t>(size) * size * 4, value);
}

void setLabel(const std::vector<std::uint8_t>& rgba, int size)
{
    upload(gl().label, GL_TEXTURE1, rgba.data(), size);
}

void setLettering(const std::vector<std::uint8_t>& rgba, int size)
{
    upload(gl().lettering, GL_TEXTURE2, rgba.data(), size);
}

void resetTextures()
{
    const auto white = uniformTexture(4, 255);
    setLabel(white, 4);
    setLettering(white, 4);
}

std::vector<Vec3> run(const std::string& testMain, const std::vector<std::vector<Vec4>>& cases,
                      const Uniforms& uniforms, const EarlierSum& earlier)
{
    if (cases.empty())
        return {};
    const GLuint linked = program(testMain);
    const int count = static_cast<int>(cases.size());
    // Rows is the longest case's vec4 count, at least 1; shorter cases leave their lower rows
    // zero.
    size_t rows = 1;
    for (const auto& c : cases)
        rows = std::max(rows, c.size());

    // Inputs: column k holds case k's vec4s, row j the j-th of them.
    std::vector<float> texels(rows * static_cast<size_t>(count) * 4, 0.0f);
    // Example: cases {{a,b},{c}} give count 2 and rows 2, so a is texel 0, c texel 1, b texel 2,
    // and texel 3 stays zero.
    for (int k = 0; k < count; k++)
        for (size_t j = 0; j < cases[k].size(); j++)
            for (int i = 0; i < 4; i++)
                texels[(j * count + k) * 4 + i] = cases[k][j][i];
    GlState& state = gl();
    GL_ENTRY(PFNGLACTIVETEXTUREPROC, glActiveTexture)(GL_TEXTURE3);
    floatTexture(state.inputs, count, static_cast<int>(rows), texels.data());
    GL_ENTRY(PFNGLACTIVETEXTUREPROC, glActiveTexture)(GL_TEXTURE0);
    floatTexture(state.target, count, 1, nullptr);
    std::vector<float> sums(static_cast<size_t>(count) * 4, 0.0f);
    for (size_t k = 0; k < earlier.size() && k < static_cast<size_t>(count); k++)
        for (int i = 0; i < 4; i++)
            sums[k * 4 + i] = earlier[k][i];
    floatTexture(state.earlier, count, 1, sums.data());

    GL_ENTRY(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)(GL_FRAMEBUFFER, state.framebuffer);
    GL_ENTRY(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, state.target, 0);
    // Unit 0 must hold the earlier sums read through fr, not the target being drawn into.
    glBindTexture(GL_TEXTURE_2D, state.earlier);
    // One pixel per case: fragment k has gl_FragCoord.x = k + 0.5, which arg() truncates to column
    // k.
    glViewport(0, 0, count, 1);
    GL_ENTRY(PFNGLUSEPROGRAMPROC, glUseProgram)(linked);
    // The samplers fr, lb, st and ti get units 0 to 3 as bound above; a name the program lacks
    // gets location -1, which GL ignores.
    GL_ENTRY(PFNGLUNIFORM3FPROC, glUniform3f)(GL_ENTRY(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)(linked, "u"), uniforms.width, uniforms.height, uniforms.samples);
    GL_ENTRY(PFNGLUNIFORM1IPROC, glUniform1i)(GL_ENTRY(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)(linked, "fr"), 0);
    GL_ENTRY(PFNGLUNIFORM1IPROC, glUniform1i)(GL_ENTRY(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)(linked, "lb"), 1);
    GL_ENTRY(PFNGLUNIFORM1IPROC, glUniform1i)(GL_ENTRY(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)(linked, "st"), 2);
    GL_ENTRY(PFNGLUNIFORM1IPROC, glUniform1i)(GL_ENTRY(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)(linked, "ti"), 3);
    glRects(-1, -1, 1, 1);

    std::vector<float> out(static_cast<size_t>(count) * 4);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glReadPixels(0, 0, count, 1, GL_RGBA, GL_FLOAT, out.data());
    GL_ENTRY(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)(GL_FRAMEBUFFER, 0);
    if (const GLenum error = glGetError(); error != GL_NO_ERROR)
        throw std::runtime_error("GL error " + std::to_string(error) + " in a probe");

    std::vector<Vec3> results(static_cast<size_t>(count));
    // Alpha is dropped; only RGB is returned.
    for (int k = 0; k < count; k++)
        results[k] = {out[k * 4], out[k * 4 + 1], out[k * 4 + 2]};
    return results;
}

std::string entryText()
{
    const std::string full = pathTracerSource;
    return full.substr(std::string(pathTracerLibrarySource).size());
}

// Drops // comments and everything through the line that defines q, then looks for x or q as a
// whole word before optional space and ')'. It returns up to 40 characters starting 30 before the
// match, or an empty string when there is none. In "c=vec3(abs(n.x));" the x after '.' matches,
// since '.' is not a word character.
std::string macroBeforeCloseParen(const std::string& text)
{
    std::string code = std::regex_replace(text, std::regex("//[^\n]*"), "");
    // Only what follows the definitions matters.
    const std::string marker = "#define q(";
    if (const size_t at = code.find(marker); at != std::string::npos)
        code = code.substr(code.find('\n', at) + 1);
    std::smatch match;
    if (std::regex_search(code, match, std::regex("\\b[xq]\\s*\\)")))
        return code.substr(match.position(0) > 30 ? match.position(0) - 30 : 0, 40);
    return {};
}

} // namespace probe
