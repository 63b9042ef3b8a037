// rezuro-still --denoise as users run it, on SDL's offscreen driver, at a
// tiny size: the denoised picture of a few samples comes closer to a render
// of many more samples than the raw one; a sum with a non-finite pixel is
// denoised without a dark square and with a warning.
#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tools/still/imageFiles/exrFile.h"

namespace {

namespace fs = std::filesystem;

class Scratch {
public:
    Scratch() : path_(fs::temp_directory_path() / ("rezuro-denoise-" + std::to_string(::getpid())))
    {
        fs::create_directories(path_);
    }
    ~Scratch() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

int runStill(const Scratch& folder, const std::string& args)
{
    const std::string command = "cd '" + folder.path().string() + "' && '" REZURO_STILL_PROGRAM "' " + args +
                                " >/dev/null 2>stderr.txt";
    const int raw = std::system(command.c_str());
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::vector<std::uint8_t> readPng(const fs::path& file, int width, int height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str()))
        return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) || int(image.width) != width ||
        int(image.height) != height)
        return {};
    return rgb;
}

double meanSquaredDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        sum += (double(a[i]) - double(b[i])) * (double(a[i]) - double(b[i]));
    return sum / double(a.size());
}

TEST(DenoiseProgram, DenoisedPictureIsCloserToManySamples)
{
    Scratch folder;
    const std::string size = "--size 48x27 --seconds 600 --quiet ";
    ASSERT_EQ(runStill(folder, size + "--samples 4 --denoise --out denoised.png"), 0);
    ASSERT_EQ(runStill(folder, size + "--samples 4 --out raw.png"), 0);
    // Other samples than the two above, so that their noise is not shared.
    ASSERT_EQ(runStill(folder, size + "--samples 64 --first-sample 101 --out many.png"), 0);
    const auto denoised = readPng(folder.path() / "denoised.png", 48, 27);
    const auto raw = readPng(folder.path() / "raw.png", 48, 27);
    const auto many = readPng(folder.path() / "many.png", 48, 27);
    ASSERT_FALSE(denoised.empty());
    ASSERT_FALSE(raw.empty());
    ASSERT_FALSE(many.empty());
    EXPECT_LT(meanSquaredDifference(denoised, many), 0.5 * meanSquaredDifference(raw, many));
}

TEST(DenoiseProgram, RefusesWhatItCannotDenoise)
{
    Scratch folder;
    EXPECT_EQ(runStill(folder, "--size 48x27 --samples 1 --denoise"), 2);
    EXPECT_EQ(runStill(folder, "--size 48x27 --samples 1 --denoise --no-layers --out picture.png"), 2);
    // A sum written without the feature layers has none for its samples.
    ASSERT_EQ(runStill(folder, "--size 48x27 --samples 1 --no-layers --out part.exr"), 0);
    EXPECT_EQ(runStill(folder, "--samples 2 --resume part.exr --denoise --out picture.png"), 1);
    EXPECT_FALSE(fs::exists(folder.path() / "picture.png"));
}

std::string readText(const fs::path& file)
{
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// One NaN or infinity in a merged part (a bad disk, a bad node) must not
// black out a square of the denoised picture: the pixel is left out and
// filled from around it, and the count is reported.
TEST(DenoiseProgram, NonFinitePixelIsLeftOutAndReported)
{
    Scratch folder;
    ASSERT_EQ(runStill(folder, "--size 48x27 --samples 4 --seconds 600 --quiet --out part.exr"), 0);
    ASSERT_EQ(runStill(folder, "merge part.exr --denoise --quiet --out clean.png"), 0);
    const auto clean = readPng(folder.path() / "clean.png", 48, 27);
    ASSERT_FALSE(clean.empty());
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
    for (const float value : values) {
        SCOPED_TRACE(value);
        still::SumImage sum = still::readSumExr(folder.path() / "part.exr");
        const std::size_t pixel = 13 * 48 + 20;
        sum.rgb[pixel * 3 + 1] = value;
        still::writeSumExr(folder.path() / "bad.exr", sum);
        ASSERT_EQ(runStill(folder, "merge bad.exr --denoise --quiet --out bad.png"), 0);
        EXPECT_NE(readText(folder.path() / "stderr.txt").find("1 pixel of the sum holds values that are not finite"),
                  std::string::npos)
            << readText(folder.path() / "stderr.txt");
        const auto bad = readPng(folder.path() / "bad.png", 48, 27);
        ASSERT_FALSE(bad.empty());
        // Only the pixel itself and its near neighbours may differ, and not
        // by much: nothing turns black.
        int changed = 0;
        for (std::size_t i = 0; i < bad.size(); ++i) {
            if (bad[i] != clean[i])
                ++changed;
            EXPECT_LT(std::abs(int(bad[i]) - int(clean[i])), 64) << "value " << i;
        }
        EXPECT_LT(changed, 3 * 9 * 9) << "the pixel spread";
    }
}

} // namespace
