// The accumulation's life: sums loaded and read back top row first (GL keeps
// them bottom row first), cleared without disturbing the caller's state, and
// feature sums kept and put back when a sample is cut short.
#include <gtest/gtest.h>

#include <vector>

#include "gpu/accumulation.h"
#include "gpu/renderResources.h"
#include "gpuTestSupport.h"

using namespace gputest;

namespace {

using Accumulation = PipelineTest;

// Every float different, so that any misplaced row or channel shows.
std::vector<float> numbered(int channels, float from)
{
    // One value per channel of each pixel: 8 × 4 × 3 = 96 for RGB.
    std::vector<float> values(static_cast<size_t>(width) * height * channels);
    // Caller pixel 0 of row 0 reads 1, 2, 3 when `from` is 1.
    for (size_t i = 0; i < values.size(); i++)
        values[i] = from + static_cast<float>(i);
    return values;
}

TEST_F(Accumulation, SumsCrossOverTopRowFirstAndLieInGLBottomRowFirst)
{
    const std::vector<float> rgb = numbered(3, 1.0f);
    loadCompleteSum(rgb.data());
    std::vector<float> back(rgb.size());
    readCompleteSum(back.data());
    EXPECT_EQ(back, rgb);
    // The caller's top row is the texture's last row.
    const std::vector<float> texels = readFloatTexture(completeSum());
    // The texture holds four floats per texel and three per caller pixel, and caller row 0 is
    // texture row height - 1 = 3, so caller value rgb[x*3+c] sits at texel ((3*8)+x)*4+c.
    for (int x = 0; x < width; x++)
        for (int c = 0; c < 3; c++)
            EXPECT_EQ(texels[(static_cast<size_t>(height - 1) * width + x) * 4 + c], rgb[x * 3 + c]);

    ASSERT_TRUE(makeFeatureSums());
    const std::vector<float> rgba = numbered(4, 100.0f);
    loadFeatureSum(featureAlbedoSum, rgba.data());
    std::vector<float> layer(rgba.size());
    readFeatureSum(featureAlbedoSum, layer.data());
    EXPECT_EQ(layer, rgba);
    // Texture texel 0 is the first pixel of the caller's last row: rgba[3*8*4] = rgba[96], that is
    // 196.
    EXPECT_EQ(readFloatTexture(accumulation.featureSums[featureAlbedoSum])[0],
              rgba[static_cast<size_t>(height - 1) * width * 4]);
    releaseFeatureSums();
}

TEST_F(Accumulation, ClearingZeroesEverySumAndLeavesTheCallersState)
{
    ASSERT_TRUE(makeFeatureSums());
    const std::vector<float> ones(static_cast<size_t>(width) * height * 4, 1.0f);
    writeFloatTexture(renderState.textures[0], ones);
    writeFloatTexture(renderState.textures[1], ones);
    for (int i = 0; i < featureSumCount; i++)
        loadFeatureSum(static_cast<FeatureSum>(i), ones.data());

    // A non-zero clear colour and a 1×1 scissor are set first, so clearing must still reach every
    // texel and must put this state back afterwards.
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
    clearAccumulation();

    const std::vector<float> zero(ones.size(), 0.0f);
    EXPECT_EQ(readFloatTexture(renderState.textures[0]), zero);
    EXPECT_EQ(readFloatTexture(renderState.textures[1]), zero);
    for (GLuint sum : accumulation.featureSums)
        EXPECT_EQ(readFloatTexture(sum), zero);
    GLfloat colour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
    EXPECT_EQ(colour[1], 0.5f);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    // The context is shared by every test in the process, so the scissor test is switched off here
    // to keep it from reaching later tests.
    glDisable(GL_SCISSOR_TEST);
    releaseFeatureSums();
}

TEST_F(Accumulation, ASampleCutShortLeavesTheFeatureSumsAsTheyWere)
{
    ASSERT_TRUE(makeFeatureSums());
    const std::vector<float> before = numbered(4, 1.0f);
    loadFeatureSum(featureNormalSum, before.data());
    // Snapshot taken before the sample overwrites the normal sum with values starting at 500;
    // restoring it must bring back the earlier values exactly.
    keepFeatureSums();
    const std::vector<float> during = numbered(4, 500.0f);
    loadFeatureSum(featureNormalSum, during.data());
    restoreFeatureSums();
    std::vector<float> after(before.size());
    readFeatureSum(featureNormalSum, after.data());
    EXPECT_EQ(after, before);
    releaseFeatureSums();
    // Releasing also resets the feature framebuffer name to zero.
    EXPECT_EQ(accumulation.featureFramebuffer, 0u);
}

} // namespace
