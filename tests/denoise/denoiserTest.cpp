// The denoiser on small made-up pictures whose every sample is known: what
// it must keep (a constant picture, an edge in the albedo or in the light,
// the mixture on pixels that straddle an edge, a picture without noise, a
// glossy disc's silhouette and the reflections on it), what it must not do
// (invent detail, let a non-finite value spread) and what it is for (less
// noise, on an edge's pixels too).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <functional>
#include <random>
#include <string>

#include "gpu/glFunctionLookup.h"
#include "offscreen/glFailures.h"
#include "platformTesting.h"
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

// Sums `count` samples per pixel: the albedo of pixel (x, y), and the
// illumination of its sample k; a flat surface facing the camera at
// distance 3.
Picture summed(const std::function<float(int x, int y)>& albedo,
               const std::function<float(int x, int y, int k)>& illumination, int count = samples)
{
    Picture p;
    const std::size_t pixels = std::size_t(width) * height;
    p.colour.assign(pixels * 3, 0);
    p.layers = {width, height, std::vector<float>(pixels * 4), std::vector<float>(pixels * 4),
                std::vector<float>(pixels * 4), {}, {}, std::vector<float>(pixels * 4)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::size_t i = std::size_t(y) * width + x;
            const float a = albedo(x, y);
            for (int k = 0; k < count; ++k) {
                const float c = a * illumination(x, y, k);
                for (int ch = 0; ch < 3; ++ch) {
                    p.colour[i * 3 + ch] += c;
                    p.layers.moment[i * 4 + ch] += c * c;
                    p.layers.albedo[i * 4 + ch] += a;
                }
                p.layers.lit[i * 4] += c != 0 ? 1.0f : 0.0f;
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

// An anti-aliased edge between two faces that meet at an angle and are lit
// differently (a fold, the bevel of a letter), by default slantwise so that
// its pixels cover every share: each pixel on the edge holds the same
// mixture of the two faces in its normal as in its light, and which face
// each of its few samples met is chance.
struct Fold {
    static constexpr float light[2] = {0.4f, 1.6f}; // left face, right face
    // The colour of a pixel that holds this share of the right face.
    static float colour(float shareRight) { return 0.5f * ((1 - shareRight) * light[0] + shareRight * light[1]); }

    int count; // samples per pixel
    Picture picture;
    std::vector<float> ownShare;  // of the right face among the pixel's own samples
    std::vector<float> areaShare; // of the pixel's area

    // noisyLight: each sample's light is 0 or twice the face's; otherwise
    // only where the samples fell is noisy.
    // rightNormalX: the right face's normal leans this far towards x (the
    // left face's faces the camera); 0.6 is a fold, 1 a silhouette. The edge
    // runs along x = edgeAt + slant * y.
    explicit Fold(bool noisyLight, float rightNormalX = 0.6f, float edgeAt = 18, float slant = 0.45f,
                  int count = samples)
        : count(count), picture(summed([](int, int) { return 0.5f; }, [](int, int, int) { return 0.0f; }, count)),
          ownShare(std::size_t(width) * height), areaShare(std::size_t(width) * height)
    {
        Picture& p = picture;
        const auto rightOf = [&](float x, float y) { return x > edgeAt + slant * y; };
        std::fill(p.layers.normal.begin(), p.layers.normal.end(), 0.0f);
        std::mt19937 random(5);
        std::uniform_real_distribution<float> unit(0, 1);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::size_t i = std::size_t(y) * width + x;
                for (int k = 0; k < count; ++k) {
                    // Where in the pixel the sample's ray went, and its light.
                    const int side = rightOf(float(x) + unit(random), float(y) + unit(random)) ? 1 : 0;
                    const float flip = unit(random) < 0.5f ? 0.0f : 2.0f;
                    const float c = 0.5f * light[side] * (noisyLight ? flip : 1.0f);
                    for (int ch = 0; ch < 3; ++ch) {
                        p.colour[i * 3 + ch] += c;
                        p.layers.moment[i * 4 + ch] += c * c;
                    }
                    p.layers.lit[i * 4] += c != 0 ? 1.0f : 0.0f;
                    p.layers.normal[i * 4 + 0] += side == 1 ? rightNormalX : 0.0f;
                    p.layers.normal[i * 4 + 2] += side == 1 ? std::sqrt(1 - rightNormalX * rightNormalX) : 1.0f;
                    p.layers.normal[i * 4 + 3] += 1;
                    ownShare[i] += float(side) / float(count);
                }
                constexpr int grid = 32;
                for (int v = 0; v < grid; ++v)
                    for (int u = 0; u < grid; ++u)
                        areaShare[i] += rightOf(float(x) + (u + 0.5f) / grid, float(y) + (v + 0.5f) / grid)
                                            ? 1.0f / (grid * grid)
                                            : 0.0f;
            }
    }

    // The root mean square error of `out` against the colour of `share`, on
    // the pixels that hold some of both faces by `share` and on the others.
    std::pair<double, double> errors(const std::vector<float>& out, const std::vector<float>& share) const
    {
        double edge = 0, faces = 0;
        int edgePixels = 0, facePixels = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::size_t i = std::size_t(y) * width + x;
                const double e = std::pow(at(out, x, y) - colour(share[i]), 2);
                if (share[i] > 0 && share[i] < 1)
                    edge += e, ++edgePixels;
                else
                    faces += e, ++facePixels;
            }
        return {std::sqrt(edge / edgePixels), std::sqrt(faces / facePixels)};
    }

    std::vector<float> raw() const
    {
        std::vector<float> mean(picture.colour.size());
        for (std::size_t i = 0; i < mean.size(); ++i)
            mean[i] = picture.colour[i] / float(count);
        return mean;
    }
};

// The refining fit follows the mixture on the edge's pixels where a weighted
// mean pulls them towards one face or the other; away from the edge both
// take the noise away.
TEST_F(Denoiser, PixelsStraddlingAnEdgeKeepTheirMixture)
{
    const Fold fold(true);
    const Picture& p = fold.picture;
    denoise::FilterSettings mean;
    mean.fitRidge = 0;
    // Against what the pixel's own samples saw, without their noise.
    const auto [rawEdge, rawFaces] = fold.errors(fold.raw(), fold.ownShare);
    const auto [fitEdge, fitFaces] = fold.errors(run(p), fold.ownShare);
    const auto [meanEdge, meanFaces] = fold.errors(denoiser->denoise(p.colour, p.layers, samples, mean), fold.ownShare);
    EXPECT_LT(fitEdge, 0.7 * meanEdge) << "the fit should follow the edge's mixture better than a mean";
    EXPECT_LT(fitEdge, 0.8 * rawEdge) << "the edge's own noise should partly go (a mean adds to it)";
    EXPECT_LT(fitFaces, rawFaces / 3) << "the faces' noise should go";
    EXPECT_LT(meanFaces, rawFaces / 3);
}

// What a converged picture shows on the edge is each pixel's share of the
// area, not the share its few samples happened to fall on. Taken at a
// normal averaged along the edge, the fit comes nearer the first, whether
// the light is noisy too or steady; averaged across the edge (the
// neighbours on either side hold none and all of it) it would go further.
TEST_F(Denoiser, AnEdgesPixelsComeNearerTheirShareOfTheArea)
{
    struct Case {
        const char* name;
        float edgeAt, slant; // the edge: x = edgeAt + slant * y
    };
    // Off the pixels' middles, so that the mean across the edge is not an
    // edge pixel's own share.
    const Case cases[] = {{"down", 24.8f, 0}, {"slantwise", 8.8f, 1}};
    for (const Case& c : cases)
        for (const bool noisyLight : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (noisyLight ? ", noisy light" : ", steady light"));
            const Fold fold(noisyLight, 1, c.edgeAt, c.slant); // a silhouette
            const Picture& p = fold.picture;
            denoise::FilterSettings own;
            own.edgeFor = 0;
            const double rawEdge = fold.errors(fold.raw(), fold.areaShare).first;
            const double alongEdge = fold.errors(run(p), fold.areaShare).first;
            const double atOwn =
                fold.errors(denoiser->denoise(p.colour, p.layers, samples, own), fold.areaShare).first;
            EXPECT_LT(alongEdge, 0.9 * atOwn) << "the noise of where the samples fell stayed";
            EXPECT_LT(alongEdge, rawEdge);
        }
}

// With many samples the fit's slopes hold little noise, and a ridge as
// strong as few samples need flattens them: an edge's pixels drift towards
// the mean of the window around them. The ridge falls with the samples, so
// that at 256 the edge's pixels keep their mixture (the fold's light is
// linear in its normal, so the fit can follow it exactly).
TEST_F(Denoiser, AtManySamplesTheFitFollowsTheEdgeCloser)
{
    constexpr int many = 256;
    for (const bool noisyLight : {true, false}) {
        SCOPED_TRACE(noisyLight ? "noisy light" : "steady light");
        const Fold fold(noisyLight, 0.6f, 18, 0.45f, many);
        const Picture& p = fold.picture;
        denoise::FilterSettings held; // the ridge that 16 samples get, at 256
        held.fitRidge *= float(many) / float(held.toleranceFor);
        const double followed = fold.errors(denoiser->denoise(p.colour, p.layers, many), fold.ownShare).first;
        const double flattened =
            fold.errors(denoiser->denoise(p.colour, p.layers, many, held), fold.ownShare).first;
        EXPECT_LT(followed, 0.8 * flattened);
        // With noisy light the flattened edge came out worse than no filter.
        if (noisyLight) {
            EXPECT_LT(followed, fold.errors(fold.raw(), fold.ownShare).first);
        }
    }
}

// The passes before the patch pass leave a grain where their windows differ
// from pixel to pixel, as on the faces of a fold with noisy light. The patch
// pass takes some of it where patches look alike; across an edge, where
// they may look alike only by the pixels' wide noise, it takes in nothing of
// the other side, and an edge whose pixels are already near their share of
// the area (steady light) stays as near.
TEST_F(Denoiser, ThePatchPassTakesTheGrainAndLeavesTheEdge)
{
    struct Case {
        const char* name;
        float edgeAt, slant; // the edge: x = edgeAt + slant * y
        bool noisyLight;
    };
    const Case cases[] = {{"down, steady light", 24.8f, 0, false},
                          {"slantwise, steady light", 8.8f, 1, false},
                          {"slantwise, noisy light", 8.8f, 1, true},
                          {"shallow slant, noisy light", 18, 0.45f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Fold fold(c.noisyLight, 1, c.edgeAt, c.slant); // a silhouette
        const Picture& p = fold.picture;
        denoise::FilterSettings without;
        without.patchStrength = 0;
        const auto [edge, faces] = fold.errors(run(p), fold.areaShare);
        const auto [edgeBefore, facesBefore] =
            fold.errors(denoiser->denoise(p.colour, p.layers, samples, without), fold.areaShare);
        EXPECT_LT(edge, 1.01 * edgeBefore) << "the edge's pixels took in another share";
        if (c.noisyLight) { // measured 0.945 of it; without the pass, all of it
            EXPECT_LT(faces, 0.97 * facesBefore) << "the faces' grain stayed";
        }
    }
}

// A floor whose samples bring light with some chance, each then as much as
// chance has it, spread as light is, with a mean of one over that chance
// (so that the floor's mean is 1); and perhaps a slit of shadow across it,
// one or two pixels high, whose samples bring none: under an overhang, where
// the layers show the same floor. A pixel of the floor whose few samples all
// missed the light is black by chance, and the dimmer the floor, the more
// such pixels gather.
struct DarkFloor {
    const char* name;
    int count;      // samples per pixel
    float litShare; // the chance that a sample of the floor brings light
    int slitRows;   // of the slit, from row 15 down, from x = 4 to 43 (0: none)
    // Or the right half in a shadow, where a twentieth as many samples
    // bring light: beside the lit half, its black pixels look black by more
    // than chance.
    bool shadowRight = false;

    float shareAt(int x) const { return shadowRight && x >= width / 2 ? litShare / 20 : litShare; }
    float truth(int x, int y) const { return inSlit(x, y) ? 0 : 0.5f * shareAt(x) / litShare; }
    bool inSlit(int x, int y) const { return y >= 15 && y < 15 + slitRows && x >= 4 && x <= 43; }

    Picture picture() const
    {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> unit(0, 1);
        return summed([](int, int) { return 0.5f; },
                      [&](int x, int y, int) {
                          const bool lit = unit(random) < shareAt(x);
                          const float light = -std::log(1 - unit(random)) / litShare;
                          return inSlit(x, y) || !lit ? 0.0f : light;
                      },
                      count);
    }
};

// The slit stays black, as its samples say, where the filter alone carries
// the floor's light into it; the floor's chance black pixels are not taken
// for a slit, with few samples or with a floor so dim that a pixel and two
// of its neighbours are all black by chance. Beside a lit floor, a shadow's
// pixels may be taken for black: it must not cost more than the light the
// filter carries into them.
TEST_F(Denoiser, ASlitOfShadowStaysBlackAndADimFloorStaysLit)
{
    const DarkFloor floors[] = {
        {"slit, 16 samples", 16, 0.4f, 1},
        {"slit, 32 samples", 32, 0.4f, 1},
        {"slit two pixels high, 8 samples", 8, 0.4f, 2},
        {"dim floor, 4 samples", 4, 0.4f, 0},
        {"dim floor, 8 samples", 8, 0.3f, 0},
        {"very dim floor, 16 samples", 16, 0.1f, 0},
        {"very dim floor, 64 samples", 64, 0.04f, 0},
        {"shadow beside the light, 16 samples", 16, 0.8f, 0, true},
        {"shadow beside the light, 64 samples", 64, 0.6f, 0, true},
    };
    denoise::FilterSettings neverBlack;
    neverBlack.darkChance = 0;
    for (const DarkFloor& floor : floors) {
        SCOPED_TRACE(floor.name);
        const Picture p = floor.picture();
        const auto out = denoiser->denoise(p.colour, p.layers, floor.count);
        const auto filtered = denoiser->denoise(p.colour, p.layers, floor.count, neverBlack);
        int lightInSlit = 0, blackByChance = 0;
        double shadowError = 0, filteredShadowError = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                if (floor.inSlit(x, y)) {
                    // The slit's ends have too few black neighbours to tell.
                    if (x > 4 && x < 43 && at(out, x, y) != 0)
                        ++lightInSlit;
                } else if (floor.shadowRight && x >= width / 2) {
                    shadowError += std::pow(at(out, x, y) - floor.truth(x, y), 2);
                    filteredShadowError += std::pow(at(filtered, x, y) - floor.truth(x, y), 2);
                } else if (at(p.colour, x, y) == 0 && at(out, x, y) == 0) {
                    ++blackByChance;
                }
            }
        EXPECT_EQ(lightInSlit, 0);
        EXPECT_EQ(blackByChance, 0);
        EXPECT_LE(shadowError, filteredShadowError);
    }
}

// A pixel whose sum holds a NaN or an infinity (a corrupt part, a merge of
// one) must not spread: the filter leaves it out, it takes its colour from
// around it, and it is counted.
TEST_F(Denoiser, NonFiniteValuesDoNotSpread)
{
    struct Case {
        const char* what;
        std::vector<float> Picture::*colour; // or null: a layer
        std::vector<float> denoise::FeatureLayers::*layer;
        float value;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"NaN in the colour", &Picture::colour, nullptr, nan},
        {"infinity in the colour", &Picture::colour, nullptr, inf},
        {"-infinity in the colour", &Picture::colour, nullptr, -inf},
        {"NaN in the albedo", nullptr, &denoise::FeatureLayers::albedo, nan},
        {"infinity in the squares", nullptr, &denoise::FeatureLayers::moment, inf},
        {"NaN in the normal", nullptr, &denoise::FeatureLayers::normal, nan},
        {"NaN in the samples that brought light", nullptr, &denoise::FeatureLayers::lit, nan},
    };
    const int cx = width / 2, cy = height / 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Picture p = summed([](int, int) { return 0.5f; }, coinFlip);
        const std::size_t pixel = std::size_t(cy) * width + cx;
        if (c.colour)
            (p.*c.colour)[pixel * 3 + 1] = c.value;
        else
            (p.layers.*c.layer)[pixel * 4] = c.value;
        EXPECT_EQ(denoise::nonFinitePixels(p.colour, p.layers), 1u);
        const auto out = run(p);
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_TRUE(std::isfinite(out[i])) << "value " << i;
        // The pixel itself and the square around it keep the picture's
        // value (0.5): no black or burnt-out square.
        for (int y = cy - 20; y <= cy + 20; ++y)
            for (int x = cx - 20; x <= cx + 20; ++x) {
                if (x < 0 || y < 0 || x >= width || y >= height)
                    continue;
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_NEAR(out[(std::size_t(y) * width + x) * 3 + ch], 0.5f, 0.15f) << x << "," << y;
            }
    }
    Picture clean = summed([](int, int) { return 0.5f; }, coinFlip);
    EXPECT_EQ(denoise::nonFinitePixels(clean.colour, clean.layers), 0u);
}

// A second picture, nothing like the still life: a glossy disc nearer the
// camera over a flat diffuse wall with a printed pattern. The disc's gloss
// reflects bright stripes that neither its albedo nor its normal shows; each
// sample takes the gloss with the disc's chance of it and is then a stripe's
// light or the diffuse light. The layers carry the split as the feature pass
// draws it.
struct DiscScene {
    static constexpr float radius = 9;
    static constexpr float glossChance = 0.4f;
    static bool onDisc(int x, int y)
    {
        const float dx = float(x) + 0.5f - width / 2.0f, dy = float(y) + 0.5f - height / 2.0f;
        return dx * dx + dy * dy < radius * radius;
    }
    // The wall's print: squares 4 pixels wide; the disc is plain.
    static float albedo(int x, int y)
    {
        if (onDisc(x, y))
            return 0.6f;
        return (x / 4 + y / 4) % 2 ? 0.3f : 0.7f;
    }
    static float diffuseLight(int x, int y) { return onDisc(x, y) ? 0.8f : 1.0f; }
    // Stripes 3 pixels wide across the disc.
    static float glossLight(int x, int) { return (x / 3) % 2 ? 3.0f : 0.5f; }
    static float truth(int x, int y)
    {
        if (!onDisc(x, y))
            return albedo(x, y) * diffuseLight(x, y);
        return albedo(x, y) * ((1 - glossChance) * diffuseLight(x, y) + glossChance * glossLight(x, y));
    }

    static Picture render()
    {
        Picture p = summed([](int, int) { return 0.0f; }, [](int, int, int) { return 0.0f; });
        const std::size_t pixels = std::size_t(width) * height;
        p.layers.gloss.assign(pixels * 4, 0);
        p.layers.mixture.assign(pixels * 4, 0);
        std::mt19937 random(11);
        std::uniform_real_distribution<float> unit(0, 1);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::size_t i = std::size_t(y) * width + x;
                const bool disc = onDisc(x, y);
                const float a = albedo(x, y);
                for (float& v : {std::ref(p.layers.albedo[i * 4]), std::ref(p.layers.albedo[i * 4 + 1]),
                                 std::ref(p.layers.albedo[i * 4 + 2])})
                    v = a * samples;
                p.layers.albedo[i * 4 + 3] = (disc ? 2.0f : 3.0f) * samples;
                p.layers.normal[i * 4 + 2] = float(samples);
                if (disc) { // the disc leans: another normal
                    p.layers.normal[i * 4 + 0] = 0.6f * samples;
                    p.layers.normal[i * 4 + 2] = 0.8f * samples;
                }
                for (int k = 0; k < samples; ++k) {
                    const bool glossy = disc && unit(random) < glossChance;
                    // Noisy light: the mean times 0 or 2.
                    const float light = (glossy ? glossLight(x, y) : diffuseLight(x, y)) * (unit(random) < 0.5f ? 0 : 2);
                    const float c = a * light;
                    for (int ch = 0; ch < 3; ++ch) {
                        p.colour[i * 3 + ch] += c;
                        p.layers.moment[i * 4 + ch] += c * c;
                        if (glossy)
                            p.layers.gloss[i * 4 + ch] += c;
                    }
                    p.layers.lit[i * 4] += c != 0 ? 1.0f : 0.0f;
                    p.layers.mixture[i * 4 + 0] += disc ? glossChance : 0;
                    p.layers.mixture[i * 4 + 3] += c * c;
                    if (glossy) {
                        p.layers.gloss[i * 4 + 3] += 1;
                        p.layers.mixture[i * 4 + 2] += c * c;
                    }
                }
            }
        return p;
    }
};

// With the gloss filtered apart the reflections stay; filtered with the
// diffuse light (the default) they are smoothed, but either way the
// silhouette stays sharp and the flat wall flat.
TEST_F(Denoiser, KeepsSilhouettesAndReflectionsAndInventsNoDetail)
{
    const Picture p = DiscScene::render();
    for (const bool split : {true, false}) {
        SCOPED_TRACE(split ? "gloss apart" : "gloss with the diffuse light");
        denoise::FilterSettings settings;
        settings.split = split;
        const auto out = denoiser->denoise(p.colour, p.layers, samples, settings);

        // The wall's print is in the albedo: every square comes out flat at
        // its own value, with no blotches the noise could have left.
        double worstWall = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (!DiscScene::onDisc(x, y) && std::abs(x - width / 2) > DiscScene::radius + 3)
                    worstWall = std::max(worstWall, std::abs(double(at(out, x, y)) / DiscScene::truth(x, y) - 1));
        EXPECT_LT(worstWall, 0.12) << "the flat wall came out blotchy";
        // Nothing of the disc leaks onto the wall beside its silhouette.
        for (int y = 0; y < height; ++y) {
            for (int x : {int(width / 2 - DiscScene::radius - 2), int(width / 2 + DiscScene::radius + 1)}) {
                if (!DiscScene::onDisc(x, y) && !DiscScene::onDisc(x + 1, y) && !DiscScene::onDisc(x - 1, y)) {
                    EXPECT_NEAR(at(out, x, y), DiscScene::truth(x, y), 0.2 * DiscScene::truth(x, y))
                        << "beside the silhouette at " << x << "," << y;
                }
            }
        }
        if (!split)
            continue;

        double noisyError = 0, denoisedError = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const double truth = DiscScene::truth(x, y);
                noisyError += std::pow(at(p.colour, x, y) / samples - truth, 2);
                denoisedError += std::pow(at(out, x, y) - truth, 2);
            }
        EXPECT_LT(denoisedError, noisyError / 4) << "the noise should mostly go";
        // Along the disc's middle rows the stripes of its gloss stay: the
        // mean of the bright stripes' pixels over the dark ones' keeps over a
        // third of the true contrast (filtered with the diffuse light, a
        // fifth).
        double bright = 0, dark = 0, brightTruth = 0, darkTruth = 0;
        for (int y = height / 2 - 3; y < height / 2 + 3; ++y)
            for (int x = 0; x < width; ++x) {
                if (!DiscScene::onDisc(x, y) || !DiscScene::onDisc(x - 1, y) || !DiscScene::onDisc(x + 1, y))
                    continue;
                const bool isBright = (x / 3) % 2 != 0;
                (isBright ? bright : dark) += at(out, x, y);
                (isBright ? brightTruth : darkTruth) += DiscScene::truth(x, y);
            }
        EXPECT_GT(bright / dark, 1 + 0.35 * (brightTruth / darkTruth - 1)) << "the reflections were smoothed away";
    }
}

TEST_F(Denoiser, RejectsLayersOfAnotherSize)
{
    Picture p = summed([](int, int) { return 1.0f; }, [](int, int, int) { return 1.0f; });
    p.layers.normal.pop_back();
    EXPECT_THROW(run(p), denoise::DenoiseError);
}

// A driver that answers a name it lacks with a junk address (as some Windows
// drivers do) gets an error naming the function, not a call through it.
TEST_F(Denoiser, AJunkAddressFromTheDriverIsAnErrorNotACall)
{
    offscreen::failOnMissingGlFunctions();
    Picture p = summed([](int, int) { return 1.0f; }, [](int, int, int) { return 1.0f; });
    platformAnswerJunkFor("glUniform1f", 1);
    try {
        run(p);
        ADD_FAILURE() << "denoised through a junk address";
    } catch (const offscreen::GlFailure& error) {
        EXPECT_STREQ(error.what(), "the OpenGL driver does not offer glUniform1f");
    }
    platformClearHiddenProcAddresses();
    setMissingGlFunctionHandler(nullptr);
    EXPECT_EQ(run(p).size(), p.colour.size()) << "the denoiser works again";
}

} // namespace
