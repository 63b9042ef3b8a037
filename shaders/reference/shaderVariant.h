// Earlier texts of path tracer functions that have since been made faster
// without changing a value, and a way to put one back into the path tracer,
// so that tests and benchmarks can hold the two versions side by side.
#pragma once

#include <string>

// The smoke integral that marches all 256 steps.
extern const char smokeFullMarchSource[];
// The march that evaluates the scene once more for the material, also where
// it stopped on a point it had just evaluated.
extern const char marchRecomputingMaterialSource[];

namespace shaderVariant {

// The GLSL text `source` with the function whose header (the text up to its
// opening brace) `function` shares swapped for `function`'s own definition.
// Throws std::invalid_argument when `function` holds no definition or the
// source has no function with that header.
std::string withFunction(const std::string& source, const std::string& function);

// The whole function definition in `text` (from its header to its closing
// brace), renamed from `name` to `newName`: a second copy that can sit beside
// the first in one program.
std::string renamedFunction(const std::string& text, const std::string& name, const std::string& newName);

} // namespace shaderVariant
