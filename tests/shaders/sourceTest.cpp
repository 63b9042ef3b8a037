// The path tracer's text: it builds with the reference compiler and with the
// driver, and keeps clear of what the driver's preprocessor trips over.
#include <gtest/gtest.h>

#include <string>

#include "glslValidator.h"
#include "pathTracerLibrary.h"
#include "shaders/shaderSources.h"
#include "shaderProbe.h"

namespace {

TEST(PathTracerSource, StartsWithTheVersionLineAndHoldsTheLibraryFirst)
{
    const std::string full = pathTracerSource;
    const std::string library = pathTracerLibrarySource;
    EXPECT_EQ(full.rfind("#version 460\n", 0), 0u);
    ASSERT_LT(library.size(), full.size());
    EXPECT_EQ(full.compare(0, library.size(), library), 0);
    EXPECT_EQ(library.find("void main"), std::string::npos);
    EXPECT_NE(full.find("void main", library.size()), std::string::npos);
}

TEST(PathTracerSource, PassesTheReferenceCompiler)
{
    if (!glslValidatorFound())
        GTEST_SKIP() << "glslangValidator is not installed";
    std::string output;
    EXPECT_EQ(validateFragmentShader(pathTracerSource, &output), 0) << output;
}

TEST(PathTracerSource, CompilesOnTheDriver)
{
    ASSERT_TRUE(probe::ready());
    std::string log;
    EXPECT_TRUE(probe::compiles(pathTracerSource, &log)) << log;
    // The library with a minimal main of its own, as the probes use it.
    EXPECT_TRUE(probe::compiles(std::string(pathTracerLibrarySource) + "void main(){c=vec3(0,0,0);}\n", &log)) << log;
}

// Mesa's preprocessor keeps waiting for an argument list after a function-like
// macro's name followed by ')' and can report an unexpected end of file; the
// failure depends on everything after that place, so the text is kept free of
// it rather than left to luck.
TEST(PathTracerSource, NoMacroNameBeforeACloseParen)
{
    EXPECT_EQ(probe::macroBeforeCloseParen(pathTracerSource), "");
}

TEST(PathTracerSource, MacroCheckFindsWhatTheDriverRejects)
{
    struct Case {
        const char* text;
        bool flagged;
    };
    const Case cases[] = {
        {"c=vec3(abs(n.x));", true},
        {"c=vec3(abs(n.x ));", true},
        {"vec3 pt(vec3 p,vec3 q){", true},
        {"vec3 pt(vec3 p,vec3 q\n){", true},
        {"c=vec3(abs(n).x<.5);", false},
        {"c=vec3(n.xy,max(a,b));", false},
        {"// a comment may say f(n.x)\nc=vec3(1);", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!probe::macroBeforeCloseParen(c.text).empty(), c.flagged) << c.text;
}

} // namespace
