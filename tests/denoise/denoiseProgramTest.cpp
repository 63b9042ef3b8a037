// rezuro-still --denoise as users run it, on SDL's offscreen driver, at a
// tiny size: the denoised picture of a few samples comes closer to a render
// of many more samples than the raw one.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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
    // A denoised picture is no sum of samples that merge could add to.
    EXPECT_EQ(runStill(folder, "--size 48x27 --samples 1 --denoise --out picture.exr"), 2);
    EXPECT_EQ(runStill(folder, "--size 48x27 --samples 1 --denoise"), 2);
    EXPECT_FALSE(fs::exists(folder.path() / "picture.exr"));
    EXPECT_EQ(runStill(folder, "--size 48x27 --samples 1 --denoise --no-layers --out picture.png"), 2);
    // A sum written without the feature layers has none for its samples.
    ASSERT_EQ(runStill(folder, "--size 48x27 --samples 1 --no-layers --out part.exr"), 0);
    EXPECT_EQ(runStill(folder, "--samples 2 --resume part.exr --denoise --out picture.png"), 1);
    EXPECT_FALSE(fs::exists(folder.path() / "picture.png"));
}

} // namespace
