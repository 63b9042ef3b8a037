// The rezuro-still program as its users run it, on SDL's offscreen driver.
#include "programRuns.h"
#include "testFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>

namespace {

using stilltest::contains;
using stilltest::ProgramRun;
using stilltest::runStill;

// One run of samples 1 to 4 and two runs of 1-2 and 3-4, merged, agree to
// float rounding: the split changes only the order of the additions.
TEST(StillProgram, SplitRunsMergeToTheSingleRun)
{
    stilltest::ScratchFolder folder;
    const std::string size = "--size 64x36 --seconds 600 --quiet ";
    ASSERT_EQ(runStill(folder, size + "--samples 4 --out whole.exr").status, 0);
    ASSERT_EQ(runStill(folder, size + "--samples 2 --out first.exr").status, 0);
    ASSERT_EQ(runStill(folder, size + "--samples 2 --first-sample 3 --out second.exr").status, 0);
    const ProgramRun merge = runStill(folder, "merge second.exr first.exr --out merged.exr");
    ASSERT_EQ(merge.status, 0) << merge.err;
    EXPECT_TRUE(contains(merge.out, "samples 1-4 (4)")) << merge.out;

    const auto whole = stilltest::readExrWithOpenExr(folder / "whole.exr");
    const auto first = stilltest::readExrWithOpenExr(folder / "first.exr");
    const auto merged = stilltest::readExrWithOpenExr(folder / "merged.exr");
    EXPECT_EQ(whole.sampleRange, (std::pair{1, 4}));
    EXPECT_EQ(first.sampleRange, (std::pair{1, 2}));
    EXPECT_EQ(merged.sampleRange, (std::pair{1, 4}));
    EXPECT_EQ(merged.sampleCount, 4);
    ASSERT_EQ(whole.width, 64);
    ASSERT_EQ(whole.height, 36);
    ASSERT_EQ(merged.rgb.size(), whole.rgb.size());

    double total = 0.0;
    double firstTotal = 0.0;
    int differ = 0;
    for (std::size_t i = 0; i < whole.rgb.size(); ++i) {
        ASSERT_TRUE(std::isfinite(whole.rgb[i])) << i;
        const float tolerance = 1e-5f * std::max(1.0f, std::fabs(whole.rgb[i]));
        if (std::fabs(merged.rgb[i] - whole.rgb[i]) > tolerance) {
            ++differ;
        }
        total += whole.sumRgb[i];
        firstTotal += first.sumRgb[i];
    }
    EXPECT_EQ(differ, 0);
    ASSERT_EQ(merged.channels, whole.channels);
    ASSERT_TRUE(whole.layers.contains("albedo.R"));
    for (const auto& [name, values] : whole.layers) {
        const auto& mergedValues = merged.layers.at(name);
        for (std::size_t i = 0; i < values.size(); ++i) {
            ASSERT_NEAR(mergedValues[i], values[i], 1e-5f * std::max(1.0f, std::fabs(values[i]))) << name << " " << i;
        }
    }
    // A real picture, and samples 3 and 4 add to it.
    EXPECT_GT(total, 0.0);
    EXPECT_GT(total, firstTotal);

    // The PNG of the merged sum is the PNG of the single run.
    ASSERT_EQ(runStill(folder, size + "--samples 4 --out whole.png").status, 0);
    ASSERT_EQ(runStill(folder, "merge first.exr second.exr --out merged.png").status, 0);
    const auto wholePicture = stilltest::readPngWithLibpng(folder / "whole.png");
    const auto mergedPicture = stilltest::readPngWithLibpng(folder / "merged.png");
    ASSERT_EQ(wholePicture.rgb.size(), 64u * 36 * 3);
    ASSERT_EQ(mergedPicture.rgb.size(), wholePicture.rgb.size());
    for (std::size_t i = 0; i < wholePicture.rgb.size(); ++i) {
        ASSERT_LE(std::abs(wholePicture.rgb[i] - mergedPicture.rgb[i]), 1) << i;
    }
}

// The feature layers under the names compositors and denoisers read, every
// one a sum over the same samples as the picture.
TEST(StillProgram, TheExrCarriesTheFeatureLayersAsSums)
{
    stilltest::ScratchFolder folder;
    constexpr int samples = 4;
    ASSERT_EQ(runStill(folder, "--size 48x27 --quiet --samples 4 --out l.exr").status, 0);
    const auto sum = stilltest::readExrWithOpenExr(folder / "l.exr");
    // What compositors show holds the mean, with its exact sum under
    // rezuro.sum.; rezuro-still's own layer holds sums.
    EXPECT_EQ(sum.channels,
              (std::vector<std::string>{"B", "G", "R", "albedo.B", "albedo.G", "albedo.R", "normal.X", "normal.Y",
                                        "normal.Z", "rezuro.distance", "rezuro.gloss.B", "rezuro.gloss.G",
                                        "rezuro.gloss.R", "rezuro.glossChance", "rezuro.glossMoment", "rezuro.glossy",
                                        "rezuro.lit", "rezuro.moment.B", "rezuro.moment.G", "rezuro.moment.R", "rezuro.moment.Y",
                                        "rezuro.smoke", "rezuro.sum.B", "rezuro.sum.G", "rezuro.sum.R",
                                        "rezuro.sum.albedo.B", "rezuro.sum.albedo.G", "rezuro.sum.albedo.R",
                                        "rezuro.sum.normal.X", "rezuro.sum.normal.Y", "rezuro.sum.normal.Z",
                                        "rezuro.surfaces"}));
    EXPECT_TRUE(sum.allFloat);
    const auto& layers = sum.sumLayers;
    for (const char* shown : {"albedo.G", "normal.Z"}) {
        const auto& means = sum.layers.at(shown);
        for (std::size_t i = 0; i < means.size(); ++i) {
            ASSERT_EQ(means[i], layers.at(shown)[i] / samples) << shown << " " << i;
        }
    }
    double meanNormalLength = 0.0;
    int covered = 0;
    const char* const albedoNames[] = {"albedo.R", "albedo.G", "albedo.B"};
    double albedoSums[3] = {};
    double surfaceSum = 0.0;
    for (std::size_t i = 0; i < sum.sumRgb.size() / 3; ++i) {
        SCOPED_TRACE("pixel " + std::to_string(i));
        for (const auto& [name, values] : layers) {
            ASSERT_TRUE(std::isfinite(values[i])) << name;
        }
        const float surfaces = layers.at("rezuro.surfaces")[i];
        ASSERT_EQ(surfaces, std::round(surfaces));
        ASSERT_GE(surfaces, 0.0f);
        ASSERT_LE(surfaces, samples);
        // The wood grain's colours reach past 0..1 as the scene defines them,
        // so only their mean over the picture is bounded (below); where no
        // sample met a surface the albedo is 0.
        for (int c = 0; c < 3; ++c) {
            const float albedo = layers.at(albedoNames[c])[i];
            if (surfaces == 0.0f) {
                ASSERT_EQ(albedo, 0.0f) << albedoNames[c];
            }
            albedoSums[c] += albedo;
            surfaceSum += c == 0 ? surfaces : 0.0f;
        }
        const double length = std::hypot(layers.at("normal.X")[i], layers.at("normal.Y")[i], layers.at("normal.Z")[i]);
        ASSERT_LE(length, surfaces + 1e-3);
        if (surfaces == samples) {
            meanNormalLength += length / samples;
            ++covered;
        }
        EXPECT_GE(layers.at("rezuro.distance")[i], 0.0f);
        // The sum of squares is at least the square of the sum over the count.
        for (int c = 0; c < 3; ++c) {
            const char* moment[] = {"rezuro.moment.R", "rezuro.moment.G", "rezuro.moment.B"};
            const float colour = sum.sumRgb[i * 3 + static_cast<std::size_t>(c)];
            ASSERT_GE(layers.at(moment[c])[i] * (1.0f + 1e-4f) + 1e-6f, colour * colour / samples) << moment[c];
        }
        // A sample brought light exactly where its square is not zero: the
        // count is a whole number, none where the squares sum to nothing.
        const float lit = layers.at("rezuro.lit")[i];
        ASSERT_EQ(lit, std::round(lit));
        ASSERT_GE(lit, 0.0f);
        ASSERT_LE(lit, samples);
        const bool squares = layers.at("rezuro.moment.R")[i] > 0 || layers.at("rezuro.moment.G")[i] > 0 ||
                             layers.at("rezuro.moment.B")[i] > 0;
        ASSERT_EQ(lit > 0, squares);
        // The glossy samples are a part of all: their count and their
        // squares at most those of all samples, no colour without one; the
        // chance of the gloss and the smoke are at most one a sample.
        const float glossy = layers.at("rezuro.glossy")[i];
        ASSERT_EQ(glossy, std::round(glossy));
        ASSERT_GE(glossy, 0.0f);
        ASSERT_LE(glossy, surfaces);
        const char* gloss[] = {"rezuro.gloss.R", "rezuro.gloss.G", "rezuro.gloss.B"};
        for (int c = 0; c < 3; ++c) {
            if (glossy == 0.0f) {
                ASSERT_EQ(layers.at(gloss[c])[i], 0.0f) << gloss[c];
            }
        }
        ASSERT_LE(layers.at("rezuro.glossMoment")[i], layers.at("rezuro.moment.Y")[i] * (1 + 1e-4f) + 1e-6f);
        for (const char* share : {"rezuro.glossChance", "rezuro.smoke"}) {
            ASSERT_GE(layers.at(share)[i], 0.0f) << share;
            ASSERT_LE(layers.at(share)[i], samples) << share;
        }
    }
    // Most of the picture shows surfaces, whose mean normals are near unit
    // length (shorter only where a pixel straddles an edge).
    ASSERT_GT(covered, 48 * 27 / 2);
    EXPECT_GT(meanNormalLength / covered, 0.9);
    for (int c = 0; c < 3; ++c) {
        EXPECT_GT(albedoSums[c] / surfaceSum, 0.05) << albedoNames[c];
        EXPECT_LT(albedoSums[c] / surfaceSum, 1.0) << albedoNames[c];
    }

    ASSERT_EQ(runStill(folder, "--size 48x27 --quiet --samples 1 --no-layers --out plain.exr").status, 0);
    EXPECT_EQ(stilltest::readExrWithOpenExr(folder / "plain.exr").channels,
              (std::vector<std::string>{"B", "G", "R", "rezuro.sum.B", "rezuro.sum.G", "rezuro.sum.R"}));
}

// Parts with the layers merge with each other, and so do parts without;
// a mix is refused, saying which file lacks them.
TEST(StillProgram, MergedPartsMustAgreeOnTheLayers)
{
    stilltest::ScratchFolder folder;
    const std::string size = "--size 16x9 --quiet --samples 1 ";
    ASSERT_EQ(runStill(folder, size + "--out layered.exr").status, 0);
    ASSERT_EQ(runStill(folder, size + "--first-sample 2 --no-layers --out plain2.exr").status, 0);
    ASSERT_EQ(runStill(folder, size + "--first-sample 3 --no-layers --out plain3.exr").status, 0);

    const ProgramRun mixed = runStill(folder, "merge layered.exr plain2.exr --out mixed.exr");
    EXPECT_EQ(mixed.status, 1);
    EXPECT_TRUE(contains(mixed.err, "cannot merge layered.exr (feature layers) with plain2.exr (no layers): the "
                                    "layers differ"))
        << mixed.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "mixed.exr"));

    const ProgramRun plain = runStill(folder, "merge plain2.exr plain3.exr --out plain.exr");
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(stilltest::readExrWithOpenExr(folder / "plain.exr").channels,
              (std::vector<std::string>{"B", "G", "R", "rezuro.sum.B", "rezuro.sum.G", "rezuro.sum.R"}));
    const ProgramRun plainDenoised = runStill(folder, "merge plain2.exr plain3.exr --denoise --out plain.png");
    EXPECT_EQ(plainDenoised.status, 1);
    EXPECT_TRUE(contains(plainDenoised.err, "the merged files have no feature layers")) << plainDenoised.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "plain.png"));

    // Layered parts denoise as one run of their samples does (their sums
    // differ only by the order of the additions).
    ASSERT_EQ(runStill(folder, size + "--first-sample 2 --out layered2.exr").status, 0);
    const ProgramRun denoised = runStill(folder, "merge layered.exr layered2.exr --denoise --out merged.png");
    ASSERT_EQ(denoised.status, 0) << denoised.err;
    EXPECT_TRUE(contains(denoised.out, "Denoised in ")) << denoised.out;
    ASSERT_EQ(runStill(folder, "--size 16x9 --quiet --samples 2 --denoise --out one.png").status, 0);
    const auto merged = stilltest::readPngWithLibpng(folder / "merged.png");
    const auto one = stilltest::readPngWithLibpng(folder / "one.png");
    ASSERT_EQ(merged.rgb.size(), 16u * 9 * 3);
    ASSERT_EQ(one.rgb.size(), merged.rgb.size());
    for (std::size_t i = 0; i < one.rgb.size(); ++i) {
        ASSERT_LE(std::abs(one.rgb[i] - merged.rgb[i]), 1) << i;
    }
}

TEST(StillProgram, TimeLimitFinishesTheSampleInProgress)
{
    stilltest::ScratchFolder folder;
    const ProgramRun run = runStill(folder, "--size 16x9 --samples 1000 --seconds 0.001 --first-sample 9 --out t.exr");
    ASSERT_EQ(run.status, 0) << run.err;
    const auto sum = stilltest::readExrWithOpenExr(folder / "t.exr");
    EXPECT_EQ(sum.sampleRange, (std::pair{9, 9}));
    EXPECT_EQ(sum.sampleCount, 1);
    // Not a terminal: one plain line per sample; the figures on stdout.
    EXPECT_TRUE(contains(run.err, "sample 1/1000 (number 9) done after")) << run.err;
    EXPECT_TRUE(contains(run.out, "Shader prog")) << run.out;
    EXPECT_TRUE(contains(run.out, "Rendered 16x9, samples 9-9 (1) in")) << run.out;
    EXPECT_TRUE(contains(run.out, " samples/s (")) << run.out;
    // The last line says that the limit, not the samples, ended the run.
    EXPECT_TRUE(run.out.ends_with("The time limit (--seconds) ended the run: 1 of 1000 samples\n")) << run.out;
}

TEST(StillProgram, QuietPrintsNothing)
{
    stilltest::ScratchFolder folder;
    const ProgramRun run = runStill(folder, "--size 8x8 --samples 1 --quiet --out q.png");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(stilltest::readPngWithLibpng(folder / "q.png").width, 8);
}

TEST(StillProgram, ExitStatusAndMessages)
{
    stilltest::ScratchFolder folder;
    std::filesystem::create_directory(folder / "taken.png");
    struct Case {
        std::string args;
        int status;
        std::string message; // on stderr
        std::string env = "";
    };
    const std::string render = "--size 8x8 --samples 1 ";
    const Case cases[] = {
        {"--size 64", 2, "--size wants WIDTHxHEIGHT"},
        {"--bogus", 2, "unknown option \"--bogus\""},
        {"merge --out m.png", 2, "merge needs at least one"},
        {render + "--out missing/x.png", 1, "cannot write missing/x.png"},
        {render + "--out taken.png", 1, "it is a folder"},
        {"merge nothing.exr --out m.png", 1, "cannot read nothing.exr"},
        // A driver whose GLSL stops at 4.50 cannot build the shaders.
        {render + "--out x.png", 1, "the path tracer shader does not build\ncompile log:\n",
         "MESA_GLSL_VERSION_OVERRIDE=450"},
        {render + "--out x.exr", 1, "no OpenGL context", "SDL_VIDEODRIVER=none-such"},
        // Both textures are checked before either is written.
        {"--size 8x8 --dump-textures textures", 1, "cannot write textures/lettering.png: it is a folder"},
    };
    std::filesystem::create_directories(folder / "textures/lettering.png");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args + " " + c.env);
        const ProgramRun run = runStill(folder, c.args, c.env);
        EXPECT_EQ(run.status, c.status);
        EXPECT_TRUE(contains(run.err, c.message)) << run.err;
        EXPECT_TRUE(contains(run.err, "rezuro-still: ")) << run.err;
        EXPECT_EQ(folder.names(), (std::vector<std::string>{"taken.png", "textures"}));
        EXPECT_FALSE(std::filesystem::exists(folder / "textures/label.png"));
    }

    // A mistake costs two lines: the reason, with the option meant when it
    // is near, and where to look; not the whole usage.
    for (const char* line : {"--sampels 16", "merge a.exr --alow-gaps --out m.exr"}) {
        SCOPED_TRACE(line);
        const ProgramRun typo = runStill(folder, line);
        EXPECT_EQ(typo.status, 2);
        EXPECT_TRUE(contains(typo.err, "; did you mean --")) << typo.err;
        EXPECT_TRUE(typo.err.ends_with("\n(rezuro-still --help lists every option)\n")) << typo.err;
        EXPECT_EQ(std::count(typo.err.begin(), typo.err.end(), '\n'), 2) << typo.err;
    }

    const ProgramRun help = runStill(folder, "--help");
    EXPECT_EQ(help.status, 0);
    for (const char* option : {"--size", "--samples", "--seconds", "--first-sample", "--out", "--dump-textures",
                               "--quiet", "merge"}) {
        EXPECT_TRUE(contains(help.out, option)) << option;
    }
}

// The textures as the shaders sample them: the label's colours with GDI's
// red and blue exchanged, and the painted picture's top row first.
TEST(StillProgram, DumpedTexturesReadUpright)
{
    stilltest::ScratchFolder folder;
    const ProgramRun run = runStill(folder, "--size 8x8 --dump-textures tex");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(std::filesystem::exists(folder / "out.png"));
    EXPECT_FALSE(contains(run.out, "Rendered")) << run.out;

    const auto label = stilltest::readPngWithLibpng(folder / "tex" / "label.png");
    const auto lettering = stilltest::readPngWithLibpng(folder / "tex" / "lettering.png");
    for (const auto* picture : {&label, &lettering}) {
        EXPECT_EQ(picture->width, 1024);
        EXPECT_EQ(picture->height, 1024);
    }
    ASSERT_EQ(label.rgb.size(), 1024u * 1024 * 3);
    ASSERT_EQ(lettering.rgb.size(), 1024u * 1024 * 3);

    std::map<std::array<int, 3>, int> colours;
    for (std::size_t i = 0; i < label.rgb.size(); i += 3) {
        ++colours[{label.rgb[i], label.rgb[i + 1], label.rgb[i + 2]}];
    }
    const auto most = std::max_element(colours.begin(), colours.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_EQ(most->first, (std::array<int, 3>{255, 213, 89})); // the main colour, 0xFFD559
    EXPECT_GT((colours[{51, 40, 81}]), 100000);                  // the band colour, 0x332851
    // The main colour fills the top of the label, the band its foot.
    const auto pixel = [&](int x, int y) {
        const std::size_t at = (static_cast<std::size_t>(y) * 1024 + x) * 3;
        return std::array<int, 3>{label.rgb[at], label.rgb[at + 1], label.rgb[at + 2]};
    };
    EXPECT_EQ(pixel(0, 0), (std::array<int, 3>{255, 213, 89}));
    EXPECT_EQ(pixel(0, 1023), (std::array<int, 3>{51, 40, 81}));

    // The lettering stands in the top part; the bottom rows are far from it.
    int nearTop = 0;
    int nearBottom = 0;
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 1024; ++x) {
            nearTop += lettering.rgb[(static_cast<std::size_t>(y) * 1024 + x) * 3] < 255;
            nearBottom += lettering.rgb[(static_cast<std::size_t>(1023 - y) * 1024 + x) * 3] < 255;
        }
    }
    EXPECT_GT(nearTop, 1000);
    EXPECT_EQ(nearBottom, 0);
}

// A render without --out is kept all the same, in a file it names at the
// start and never one that is there already; --no-out keeps nothing.
TEST(StillProgram, WithoutOutTheRenderIsKeptInAFileOfItsOwn)
{
    stilltest::ScratchFolder folder;
    const std::string render = "--size 8x8 --samples 1 ";
    std::ofstream(folder / "rezuro-2.partial.exr") << "a stopped render's sum";
    const std::pair<std::string, std::string> runs[] = {{"rezuro.png", "rezuro.png"}, {"rezuro-3.png", "rezuro-3.png"}};
    for (const auto& [file, said] : runs) {
        SCOPED_TRACE(file);
        const ProgramRun run = runStill(folder, render);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(run.out.starts_with("No --out given: the picture goes to " + said + " (")) << run.out;
        EXPECT_EQ(stilltest::readPngWithLibpng(folder / file).width, 8);
    }
    EXPECT_EQ(stilltest::slurp(folder / "rezuro-2.partial.exr"), "a stopped render's sum");

    const auto before = folder.names();
    const ProgramRun speed = runStill(folder, render + "--no-out");
    ASSERT_EQ(speed.status, 0) << speed.err;
    EXPECT_TRUE(contains(speed.out, "Rendered 8x8")) << speed.out;
    EXPECT_FALSE(contains(speed.out, "Wrote")) << speed.out;
    EXPECT_EQ(folder.names(), before);
}

} // namespace

namespace {

// Bit for bit, or (bits false) to the rounding of adding the same samples
// in another order, as a merge does.
bool sameFloats(const std::vector<float>& a, const std::vector<float>& b, bool bits = true)
{
    if (a.size() != b.size()) {
        return false;
    }
    if (bits) {
        return std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!(std::fabs(a[i] - b[i]) <= 1e-5f * std::max(1.0f, std::fabs(a[i])))) {
            return false;
        }
    }
    return true;
}

// The exact sums, with the sample range.
void expectSameSums(const stilltest::ExrContents& a, const stilltest::ExrContents& b, bool bits = true)
{
    EXPECT_EQ(a.sampleRange, b.sampleRange);
    EXPECT_EQ(a.sampleCount, b.sampleCount);
    EXPECT_TRUE(sameFloats(a.sumRgb, b.sumRgb, bits));
    ASSERT_EQ(a.sumLayers.size(), b.sumLayers.size());
    for (const auto& [name, values] : a.sumLayers) {
        EXPECT_TRUE(sameFloats(values, b.sumLayers.at(name), bits)) << name;
    }
}

// A viewer opens an EXR at the picture's brightness: R, G, B are the sum over
// the count; the exact sums beside them are those of the run, and a file of
// the earlier layout (the sums in R, G, B) resumes and merges as one of
// today's. --denoise keeps the raw picture: raw.R/G/B in an EXR, and the
// PNG --raw-out asks for.
TEST(StillProgram, ShowsThePictureKeepsTheSumsAndReadsTheEarlierLayout)
{
    stilltest::ScratchFolder folder;
    const std::string size = "--size 16x9 --quiet ";
    ASSERT_EQ(runStill(folder, size + "--samples 3 --out whole.exr").status, 0);
    ASSERT_EQ(runStill(folder, size + "--samples 2 --out now.exr").status, 0);
    ASSERT_EQ(runStill(folder, size + "--samples 1 --first-sample 3 --out third.exr").status, 0);
    stilltest::writeOlderLayoutCopy(folder / "now.exr", folder / "before.exr");
    const auto whole = stilltest::readExrWithOpenExr(folder / "whole.exr");
    ASSERT_EQ(whole.sumRgb.size(), 16u * 9 * 3);
    for (std::size_t i = 0; i < whole.rgb.size(); ++i) {
        ASSERT_EQ(whole.rgb[i], whole.sumRgb[i] / 3.0f) << i;
    }

    struct Case {
        const char* what;
        std::string command;
        const char* out;
        bool bits; // a resumed run is the run bit for bit
    };
    const Case cases[] = {
        {"today's resumed", "--resume now.exr --samples 3 --out r-now.exr", "r-now.exr", true},
        {"the earlier layout resumed", "--resume before.exr --samples 3 --out r-before.exr", "r-before.exr", true},
        {"the earlier layout merged", "merge third.exr before.exr --out m-before.exr", "m-before.exr", false},
        {"today's merged", "merge third.exr now.exr --out m-now.exr", "m-now.exr", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun run = runStill(folder, c.command + " --quiet");
        ASSERT_EQ(run.status, 0) << run.err;
        const auto result = stilltest::readExrWithOpenExr(folder / c.out);
        expectSameSums(result, whole, c.bits);
        // Written in today's layout.
        EXPECT_TRUE(sameFloats(result.rgb, whole.rgb, c.bits));
        EXPECT_TRUE(result.layers.contains("rezuro.sum.albedo.R"));
    }

    // Denoised: R, G, B the denoised picture, raw.R/G/B the mean, the sums
    // those of the plain run; the raw PNG is the plain run's PNG.
    ASSERT_EQ(runStill(folder, size + "--samples 3 --out whole.png").status, 0);
    const ProgramRun denoised =
        runStill(folder, "--size 16x9 --samples 3 --denoise --out d.exr --raw-out d-raw.png");
    ASSERT_EQ(denoised.status, 0) << denoised.err;
    EXPECT_TRUE(contains(denoised.out, "Wrote d-raw.png")) << denoised.out;
    const ProgramRun merged = runStill(folder, "merge third.exr before.exr --denoise --quiet --out md.exr");
    ASSERT_EQ(merged.status, 0) << merged.err;
    for (const auto& [file, bits] : {std::pair{"d.exr", true}, std::pair{"md.exr", false}}) {
        SCOPED_TRACE(file);
        const auto both = stilltest::readExrWithOpenExr(folder / file);
        expectSameSums(both, whole, bits);
        std::vector<float> raw(both.rgb.size());
        for (std::size_t i = 0; i < raw.size() / 3; ++i) {
            for (std::size_t c = 0; c < 3; ++c) {
                raw[i * 3 + c] = both.layers.at(std::string("raw.") + "RGB"[c])[i];
            }
        }
        EXPECT_TRUE(sameFloats(raw, whole.rgb, bits));
        EXPECT_FALSE(sameFloats(both.rgb, whole.rgb, false)) << "R, G, B are not denoised";
    }
    EXPECT_EQ(stilltest::readPngWithLibpng(folder / "d-raw.png").rgb,
              stilltest::readPngWithLibpng(folder / "whole.png").rgb);
}

// Sum files kept from before some feature layers were drawn (the gloss and
// smoke layers, or the layer of samples that brought light) carry the
// earlier set. They resume, go on and merge with those channels and no
// others -- their samples have nothing for the rest -- continue the sums bit
// for bit, and denoise (without the gloss layers every sample taken as
// diffuse). Mixed with today's parts a merge is refused, saying what to do.
TEST(StillProgram, FilesWithEarlierFeatureLayersResumeMergeAndDenoise)
{
    struct Set {
        const char* what;
        stilltest::OlderLayers layers;
        const char* lacking; // as a refused merge names it
    };
    const Set sets[] = {
        {"before the gloss layers", stilltest::OlderLayers::beforeGloss,
         "the gloss layers and the layer of samples that brought light"},
        {"before the layer of samples that brought light", stilltest::OlderLayers::beforeLit,
         "the layer of samples that brought light"},
    };
    for (const Set& set : sets) {
        SCOPED_TRACE(set.what);
        stilltest::ScratchFolder folder;
        const std::string size = "--size 16x9 --quiet ";
        ASSERT_EQ(runStill(folder, size + "--samples 5 --out whole.exr").status, 0);
        ASSERT_EQ(runStill(folder, size + "--samples 2 --out first.exr").status, 0);
        ASSERT_EQ(runStill(folder, size + "--samples 3 --first-sample 3 --out rest.exr").status, 0);
        stilltest::writeOlderLayoutCopy(folder / "first.exr", folder / "earlier.exr", set.layers);
        stilltest::writeOlderLayoutCopy(folder / "first.exr", folder / "in-place.exr", set.layers);
        stilltest::writeOlderLayoutCopy(folder / "rest.exr", folder / "earlier-rest.exr", set.layers);
        const auto earlier = stilltest::readExrWithOpenExr(folder / "earlier.exr");
        ASSERT_FALSE(earlier.sumLayers.contains("rezuro.lit"));
        ASSERT_EQ(earlier.sumLayers.contains("rezuro.glossy"), set.layers == stilltest::OlderLayers::beforeLit);
        ASSERT_TRUE(earlier.sumLayers.contains("rezuro.moment.R"));

        // The whole run's sums, on the earlier channels only.
        auto whole = stilltest::readExrWithOpenExr(folder / "whole.exr");
        std::erase_if(whole.sumLayers,
                      [&earlier](const auto& layer) { return !earlier.sumLayers.contains(layer.first); });

        struct Case {
            const char* what;
            std::string command;
            const char* out;
            bool bits; // a resumed run is the run bit for bit
            bool denoised;
        };
        const Case cases[] = {
            {"resumed", "--resume earlier.exr --samples 5 --out resumed.exr", "resumed.exr", true, false},
            {"resumed in place", "--resume in-place.exr --samples 5", "in-place.exr", true, false},
            {"resumed and stopped, then continued", "--continue --size 16x9 --samples 5 --out continued.exr",
             "continued.exr", true, false},
            {"merged", "merge earlier.exr earlier-rest.exr --out merged.exr", "merged.exr", false, false},
            {"merged and denoised", "merge earlier.exr earlier-rest.exr --denoise --out merged-denoised.exr",
             "merged-denoised.exr", false, true},
            {"resumed and denoised", "--resume earlier.exr --samples 5 --denoise --out resumed-denoised.exr",
             "resumed-denoised.exr", true, true},
        };
        // The continued case's first run: resumed, cut short after the first sample.
        const ProgramRun cut = runStill(folder, "--resume earlier.exr --samples 5 --seconds 0.001 --quiet "
                                                "--out continued.exr");
        ASSERT_EQ(cut.status, 0) << cut.err;
        EXPECT_LT(*stilltest::readExrWithOpenExr(folder / "continued.exr").sampleCount, 5);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const ProgramRun run = runStill(folder, c.command + " --quiet");
            ASSERT_EQ(run.status, 0) << run.err;
            const auto result = stilltest::readExrWithOpenExr(folder / c.out);
            expectSameSums(result, whole, c.bits);
            std::vector<std::string> layers;
            for (const auto& [name, values] : result.sumLayers) {
                layers.push_back(name);
            }
            std::vector<std::string> earlierLayers;
            for (const auto& [name, values] : earlier.sumLayers) {
                earlierLayers.push_back(name);
            }
            EXPECT_EQ(layers, earlierLayers) << "exactly the file's channels";
            if (c.denoised) {
                EXPECT_FALSE(sameFloats(result.rgb, whole.rgb, false)) << "R, G, B are not denoised";
                EXPECT_TRUE(
                    std::all_of(result.rgb.begin(), result.rgb.end(), [](float v) { return std::isfinite(v); }));
            } else {
                EXPECT_TRUE(sameFloats(result.rgb, whole.rgb, c.bits));
            }
        }

        const ProgramRun mixed = runStill(folder, "merge rest.exr earlier.exr --denoise --out mixed.png");
        EXPECT_EQ(mixed.status, 1);
        EXPECT_TRUE(contains(mixed.err, "cannot merge earlier.exr (written by an earlier rezuro-still, without " +
                                            std::string(set.lacking) +
                                            ") with rest.exr (with them): merge the earlier files with each other"))
            << mixed.err;
        EXPECT_FALSE(std::filesystem::exists(folder / "mixed.png"));
    }
}

} // namespace
