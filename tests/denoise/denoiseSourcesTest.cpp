// The texts of the feature layers' and the denoiser's programs: each passes
// the reference compiler as GLSL 4.60, and the feature layers' program, which
// holds the path tracer's macros, keeps clear of what the driver's
// preprocessor trips over. (The driver compiles them whenever a Denoiser or
// a FeatureLayerPass is made.)
#include <gtest/gtest.h>

#include <string>

#include "glslValidator.h"
#include "tests/shaders/shaderProbe.h"
#include "tools/denoise/denoiseShaders.h"

namespace {

struct Program {
    const char* name;
    const char* text;
};

const Program programs[] = {
    {"features", featuresSource},     {"prepare", denoisePrepareSource}, {"filter", denoiseFilterSource},
    {"refine", denoiseRefineSource}, {"finish", denoiseFinishSource},
    {"patchDifferences", denoisePatchDifferencesSource}, {"patchDistances", denoisePatchDistancesSource},
    {"patchMeans", denoisePatchMeansSource},
};

class DenoiseSource : public testing::TestWithParam<Program> {};

TEST_P(DenoiseSource, PassesTheReferenceCompiler)
{
    if (!glslValidatorFound())
        GTEST_SKIP() << "glslangValidator is not installed";
    const std::string text = GetParam().text;
    EXPECT_EQ(text.rfind("#version 460\n", 0), 0u) << "the version line must come first";
    std::string output;
    EXPECT_EQ(validateFragmentShader(text, &output), 0) << output;
}

INSTANTIATE_TEST_SUITE_P(Programs, DenoiseSource, testing::ValuesIn(programs),
                         [](const testing::TestParamInfo<Program>& info) { return std::string(info.param.name); });

TEST(FeaturesSource, NoMacroNameBeforeACloseParen)
{
    EXPECT_EQ(probe::macroBeforeCloseParen(featuresSource), "");
}

} // namespace
