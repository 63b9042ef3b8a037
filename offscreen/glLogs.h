// The compile log of a shader and the link log of a program, for the tools
// and tests that check what they build. (The live program's builder prints
// the compile log its own way, into a fixed buffer.)
#pragma once

#include <windows.h>
#include <GL/gl.h>

#include <string>

namespace offscreen {

// The whole log as the driver wrote it (without its terminating zero); empty
// when there is none.
std::string shaderLog(GLuint shader);
std::string programLog(GLuint program);

} // namespace offscreen
