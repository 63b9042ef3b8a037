// The reference GLSL compiler, glslangValidator, run on a program's text.
#pragma once

#include <string>

// Whether the build found glslangValidator; tests skip without it.
bool glslValidatorFound();
// Runs glslangValidator on text as a fragment shader; returns its exit status
// (0: valid) and appends what it printed to *output.
int validateFragmentShader(const std::string& text, std::string* output);
