// The denoiser on small made-up pictures whose every sample is known: what
// it must keep (a constant picture, an edge in the albedo or in the light, a
// picture without noise) and what it is for (less noise).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "tests/support/testGLContext.h"
#include "tools/denoise/denoiser.h"

namespace {

constexpr int width = 48;
constexpr int height = 32;
constexpr int samples = 16;

struct Picture {
    std::vector<float> colour; // sums, three per pixel
    denoise::FeatureLayers layers;
};

// Sums `samples` samples per pixel: the albedo of pixel (x, y), and the
// illumination of its sample k; a flat surface facing the camera at
// distance 3.
Picture summed(const std::function<float(int x, int y)>& albedo,
               const std::function<float(int x, int y, int k)>& illumination)
{
    Picture p;
    const std::size_t pixels = std::size_t(width) * height;
    p.colour.assign(pixels * 3, 0);
    p.layers = {width, height, std::vector<float>(pixels * 4), std::vector<float>(pixels * 4),
                std::vector<float>(pixels * 4)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t i = std::size_t(y) * width + x;
            const float a = albedo(x, y);
            for (int k = 0; k < samples; ++k) {
                const float c = a * illumination(x, y, k);
                for (int ch = 0; ch < 3; ++ch) {
                    p.colour[i * 3 + ch] += c;
                    p.layers.moment[i * 4 + ch] += c * c;
                    p.layers.albedo[i * 4 + ch] += a;
                }
                p.layers.albedo[i * 4 + 3] += 3;
                p.layers.normal[i * 4 + 2] += 1;
                p.layers.normal[i * 4 + 3] += 1;
            }
        }
    return p;
}

float at(const std::vector<float>& rgb, int x, int y)
{
    return rgb[(std::size_t(y) * width + x) * 3];
}

class Denoiser : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (createTestGLContext(width, height))
            denoiser = new denoise::Denoiser;
    }
    static void TearDownTestSuite()
    {
        delete denoiser;
        denoiser = nullptr;
        destroyTestGLContext();
    }
    void SetUp() override
    {
        if (denoiser == nullptr)
            GTEST_SKIP() << "no GL context";
    }
    static std::vector<float> run(const Picture& p) { return denoiser->denoise(p.colour, p.layers, samples); }

    static inline denoise::Denoiser* denoiser = nullptr;
};

// Noisy illumination around 1: every sample 0 or 2.
float coinFlip(int x, int y, int k)
{
    static std::mt19937 random(7);
    (void)x, (void)y, (void)k;
    return std::uniform_int_distribution<int>(0, 1)(random) * 2.0f;
}

TEST_F(Denoiser, ConstantPictureStaysConstant)
{
    // Every pixel the same mean, but noisy samples, so the filter does work.
    const Picture p = summed([](int, int) { return 0.5f; },
                             [](int, int, int k) { return k % 2 == 0 ? 0.5f : 1.5f; });
    const auto out = run(p);
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], 0.5f, 1e-6f) << "value " << i;
}

TEST_F(Denoiser, PictureWithoutNoiseIsLeftAsItIs)
{
    // Every sample of a pixel equal (zero variance), the pixels all different.
    const Picture p = summed([](int x, int y) { return 0.2f + 0.6f * float((x * 7 + y * 13) % 17) / 17; },
                             [](int x, int y, int) { return 0.5f + 0.02f * float((x * 5 + y * 3) % 11); });
    const auto out = run(p);
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_NEAR(out[i], p.colour[i] / samples, 1e-6f * p.colour[i] / samples) << "value " << i;
}

// An edge down the middle, the same noisy surface either side: in the albedo
// (the layers show it) or in the light alone (a shadow's edge, which only the
// picture shows).
struct Edge {
    const char* name;
    float albedo[2];       // left, right
    float illumination[2]; // left, right: the mean of samples 0 or twice it
};

const Edge edges[] = {
    {"albedo", {0.2f, 0.8f}, {1, 1}},
    {"shadow", {0.5f, 0.5f}, {0.25f, 1}},
};

TEST_F(Denoiser, EdgesStaySharpWhileNoiseGoes)
{
    for (const Edge& edge : edges) {
        SCOPED_TRACE(edge.name);
        const auto side = [](int x) { return x < width / 2 ? 0 : 1; };
        const Picture p = summed([&](int x, int) { return edge.albedo[side(x)]; },
                                 [&](int x, int y, int k) { return edge.illumination[side(x)] * coinFlip(x, y, k); });
        const auto out = run(p);
        double noisyError = 0, denoisedError = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const double truth = edge.albedo[side(x)] * edge.illumination[side(x)];
                noisyError += std::pow(at(p.colour, x, y) / samples - truth, 2);
                denoisedError += std::pow(at(out, x, y) - truth, 2);
            }
        EXPECT_LT(denoisedError, noisyError / 10) << "the noise should mostly go";
        // The columns either side of the edge keep their own side's value, on
        // average down the column (a shadow's edge blurs somewhat; a filter
        // blind to it takes over a third of the light side's into the dark).
        for (int x : {width / 2 - 1, width / 2}) {
            double mean = 0;
            for (int y = 0; y < height; ++y)
                mean += at(out, x, y) / height;
            const double truth = edge.albedo[side(x)] * edge.illumination[side(x)];
            EXPECT_NEAR(mean, truth, 0.2 * truth) << "column " << x;
        }
    }
}

TEST_F(Denoiser, RejectsLayersOfAnotherSize)
{
    Picture p = summed([](int, int) { return 1.0f; }, [](int, int, int) { return 1.0f; });
    p.layers.normal.pop_back();
    EXPECT_THROW(run(p), denoise::DenoiseError);
}

} // namespace
