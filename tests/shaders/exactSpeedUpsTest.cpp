// The path tracer's speed-ups change no value: whole renders through the
// frame pipeline with the texts from before each speed-up and after it give
// the same sum, float for float.
#include <gtest/gtest.h>

#include <windows.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "gpu/accumulation.h"
#include "gpu/renderResources.h"
#include "gpu/shaderProgram.h"
#include "shaders/reference/shaderVariant.h"
#include "shaders/shaderSources.h"
#include "tests/support/testGLContext.h"

namespace {

constexpr int width = 96;
constexpr int height = 54;
constexpr int samples = 3;

class ExactSpeedUps : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ready = createTestGLContext(width, height);
        if (ready)
            initResourcesSized(width, height);
    }
    static void TearDownTestSuite() { destroyTestGLContext(); }

    void SetUp() override { ASSERT_TRUE(ready) << "no GL context"; }

    // The sum after `samples` samples of the path tracer built from `source`,
    // starting from cleared buffers, with the painted label and lettering.
    static std::vector<float> render(const std::string& source)
    {
        const char* text = source.c_str();
        replacePathTracerProgram(buildProgram(&text));
        clearAccumulation();
        glViewport(0, 0, width, height);
        for (int i = 1; i <= samples; ++i) {
            drawSample(float(i));
            completeSample();
        }
        std::vector<float> sum(size_t(width) * height * 4);
        glBindTexture(GL_TEXTURE_2D, completeSum());
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, sum.data());
        return sum;
    }

    static inline bool ready = false;
};

TEST_F(ExactSpeedUps, EachGivesTheSameSumAsTheTextBeforeIt)
{
    // From the earliest text to today's, one speed-up at a time.
    const std::string now = pathTracerSource;
    const std::string materialLookedUpAgain = shaderVariant::withFunction(now, marchRecomputingMaterialSource);
    const std::string fullSmokeMarch = shaderVariant::withFunction(materialLookedUpAgain, smokeFullMarchSource);
    const std::vector<float> sums[] = {render(fullSmokeMarch), render(materialLookedUpAgain), render(now)};
    const char* const speedUps[] = {"smoke integral visits only the steps near the plume",
                                    "march reuses the material of the point it stopped on"};
    ASSERT_NE(fullSmokeMarch, materialLookedUpAgain) << "the full smoke march was not put back";
    ASSERT_NE(materialLookedUpAgain, now) << "the earlier march was not put back";
    for (size_t step = 0; step < std::size(speedUps); ++step) {
        const std::vector<float>&before = sums[step], &after = sums[step + 1];
        size_t lit = 0, differing = 0, first = before.size();
        for (size_t i = 0; i < before.size(); ++i) {
            lit += before[i] > 0;
            if (std::memcmp(&before[i], &after[i], sizeof(float)) != 0) {
                differing++;
                first = std::min(first, i);
            }
        }
        EXPECT_GT(lit, before.size() / 4) << speedUps[step] << ": too dark a picture to tell";
        EXPECT_EQ(differing, 0u) << speedUps[step] << ": first at pixel " << first / 4 % width << ","
                                 << first / 4 / width << " channel " << first % 4 << ", " << before[first]
                                 << " before, " << after[first] << " after";
    }
}

} // namespace
