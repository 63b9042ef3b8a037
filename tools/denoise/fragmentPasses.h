// What the denoiser's passes and the feature pass share: programs of one
// fragment shader with named outputs, uniforms by name, float textures, the
// texture units they may use, and the denoiser's error.
#pragma once

#include <windows.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include "gpu/glFunctionLookup.h" // GL_ENTRY: every GL function newer than 1.1

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

namespace denoise {

class DenoiseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A fragment-only program from one text. The outputs named in `outputs` get
// locations 0, 1, ... in order. Throws DenoiseError with the driver's log
// when it does not build.
GLuint buildFragmentProgram(const char* source, const char* what,
                            std::initializer_list<const char*> outputs = {});

// Setting a uniform of the program in use, by name.
void setUniform(GLuint program, const char* name, GLint value);
void setUniform(GLuint program, const char* name, GLfloat value);
void setUniform(GLuint program, const char* name, GLfloat x, GLfloat y, GLfloat z);

// A float RGBA texture of width x height, nearest filtering, clamped, holding
// `pixels` (channels per pixel given by format, rows in memory order) or
// nothing.
GLuint makeFloatTexture(int width, int height, GLenum format = GL_RGBA, const float* pixels = nullptr);

// Units 0 to 2 belong to the frame pipeline (its sum, label and lettering,
// which stay bound on 1 and 2); these passes bind their inputs from here on.
constexpr GLint firstFreeUnit = 3;

// Binds textures to units firstFreeUnit, firstFreeUnit + 1, ... and names
// them for the program in use.
void bindInputs(GLuint program, std::initializer_list<std::pair<const char*, GLuint>> inputs);

} // namespace denoise
