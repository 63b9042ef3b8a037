// The tool's image files, checked against libpng and OpenEXR used directly.
#include "testFiles.h"
#include "tools/still/imageFiles/exrFile.h"
#include "tools/still/imageFiles/pngFile.h"
#include "tools/still/merge.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIntAttribute.h>
#include <ImfOutputFile.h>
#include <ImfVecAttribute.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <sys/resource.h>

namespace {

using stilltest::failureOf;

using still::SumImage;
using still::SumPlane;

SumImage sampleImage(int width, int height, std::int64_t first, std::int64_t last, unsigned seed)
{
    SumImage image;
    image.width = width;
    image.height = height;
    image.firstSample = first;
    image.lastSample = last;
    image.sampleCount = last - first + 1;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-2.0f, 50.0f);
    image.rgb.resize(image.pixelCount() * 3);
    for (auto& v : image.rgb) {
        v = value(random);
    }
    return image;
}

// Bit for bit, so that infinities and signs count too.
bool sameFloats(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

TEST(StillExr, OpenExrReadsOurFilesZipCompressedInFloat)
{
    stilltest::ScratchFolder folder;
    const std::pair<int, int> sizes[] = {{1, 1}, {7, 3}, {64, 36}};
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        SumImage image = sampleImage(width, height, 5, 9, 1);
        // Rows must not be mixed up: mark the top-left and bottom-right pixels.
        image.rgb[0] = std::numeric_limits<float>::infinity();
        image.rgb.back() = -0.0f;
        const auto file = folder / "sum.exr";
        still::writeSumExr(file, image);

        const auto read = stilltest::readExrWithOpenExr(file);
        EXPECT_EQ(read.width, width);
        EXPECT_EQ(read.height, height);
        EXPECT_EQ(read.compression, "zip");
        EXPECT_EQ(read.channels,
                  (std::vector<std::string>{"B", "G", "R", "rezuro.sum.B", "rezuro.sum.G", "rezuro.sum.R"}));
        EXPECT_TRUE(read.allFloat);
        EXPECT_TRUE(sameFloats(read.sumRgb, image.rgb));
        EXPECT_EQ(read.sampleRange, (std::pair{5, 9}));
        EXPECT_EQ(read.sampleCount, 5);
        // And our reader gives back every bit, -0 included.
        EXPECT_TRUE(sameFloats(still::readSumExr(file).rgb, image.rgb));
    }
}

// Files re-saved by other tools: any compression, half floats, extra channels.
TEST(StillExr, ReadsAnyScanlineFileWithOurAttributes)
{
    stilltest::ScratchFolder folder;
    SumImage image = sampleImage(13, 5, 3, 10, 2);
    for (float& v : image.rgb) {
        v = std::round(v * 4.0f) / 4.0f; // exact in half too
    }
    struct Case {
        const char* what;
        stilltest::ExrWriteSettings settings;
    };
    stilltest::ExrWriteSettings none;
    stilltest::ExrWriteSettings zip;
    zip.zip = true;
    stilltest::ExrWriteSettings piz;
    piz.piz = true;
    stilltest::ExrWriteSettings half;
    half.half = true;
    half.zip = true;
    stilltest::ExrWriteSettings alpha;
    alpha.alpha = true;
    const Case cases[] = {{"uncompressed", none}, {"zip", zip}, {"piz", piz}, {"half", half}, {"alpha", alpha}};
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        c.settings.sampleRange = {3, 10};
        c.settings.sampleCount = 6; // a merge with a gap holds fewer than its range
        const auto file = folder / "theirs.exr";
        stilltest::writeExrWithOpenExr(file, image.width, image.height, image.rgb, c.settings);
        const SumImage read = still::readSumExr(file);
        EXPECT_EQ(read.width, 13);
        EXPECT_EQ(read.height, 5);
        EXPECT_EQ(read.firstSample, 3);
        EXPECT_EQ(read.lastSample, 10);
        EXPECT_EQ(read.sampleCount, 6);
        EXPECT_TRUE(sameFloats(read.rgb, image.rgb));
        EXPECT_TRUE(read.layers.empty()); // an alpha channel is not a layer to sum
    }
}

// Written by the tool's earlier, hand-made encoder: parts rendered then must
// still merge with those rendered now.
TEST(StillExr, ReadsFilesOfTheEarlierEncoder)
{
    const auto file = std::filesystem::path(STILL_TEST_FILES) / "samples5to9-3x2-uncompressed.exr";
    const SumImage read = still::readSumExr(file);
    EXPECT_EQ(read.width, 3);
    EXPECT_EQ(read.height, 2);
    EXPECT_EQ(read.firstSample, 5);
    EXPECT_EQ(read.lastSample, 9);
    EXPECT_EQ(read.sampleCount, 5);
    std::vector<float> expected;
    for (int i = 0; i < 18; ++i) {
        expected.push_back(0.25f * static_cast<float>(i) + 1.0f);
    }
    EXPECT_TRUE(sameFloats(read.rgb, expected));
}

// What a viewer shows (R, G, B, and layers such as albedo.G) is the mean, or
// the denoised picture with the mean under raw.; the exact sums are kept
// under rezuro.sum., and rezuro-still's own layer as sums; reading gives
// back every sum bit for bit, whatever is shown.
TEST(StillExr, ShowsMeansAndKeepsTheExactSums)
{
    stilltest::ScratchFolder folder;
    SumImage image = sampleImage(4, 3, 1, 3, 5);
    image.layers = {{"albedo.G", std::vector<float>(12, 0.5f)},
                    {"normal.Z", std::vector<float>(12, -1.0f)},
                    {"rezuro.distance", std::vector<float>(12, 6.0f)}};
    image.layers[0].values[11] = 7.0f;
    // Sums whose mean times the count is not the sum again.
    image.rgb[0] = 1.0f;
    image.rgb[1] = 0.1f;
    std::vector<float> denoised(image.rgb.size(), 0.25f);
    const auto meanOf = [&](const std::vector<float>& sum) {
        std::vector<float> mean;
        for (const float value : sum) {
            mean.push_back(value / 3.0f);
        }
        return mean;
    };
    const std::vector<std::string> sums = {"rezuro.distance",    "rezuro.sum.B",        "rezuro.sum.G",
                                           "rezuro.sum.R",       "rezuro.sum.albedo.G", "rezuro.sum.normal.Z"};
    struct Case {
        const char* what;
        std::span<const float> denoised;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"the mean", {}, {"B", "G", "R", "albedo.G", "normal.Z"}},
        {"denoised", denoised, {"B", "G", "R", "albedo.G", "normal.Z", "raw.B", "raw.G", "raw.R"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = folder / "layered.exr";
        still::writeSumExr(file, image, still::ExrCompression::zip, c.denoised);
        const auto stored = stilltest::readExrWithOpenExr(file);
        std::vector<std::string> channels = c.shown;
        channels.insert(channels.end(), sums.begin(), sums.end());
        std::sort(channels.begin(), channels.end());
        EXPECT_EQ(stored.channels, channels);
        EXPECT_TRUE(sameFloats(stored.rgb, c.denoised.empty() ? meanOf(image.rgb) : denoised));
        if (!c.denoised.empty()) {
            for (std::size_t i = 0; i < 12; ++i) {
                EXPECT_EQ(stored.layers.at("raw.G")[i], image.rgb[i * 3 + 1] / 3.0f);
            }
        }
        EXPECT_TRUE(sameFloats(stored.layers.at("albedo.G"), meanOf(image.layers[0].values)));
        EXPECT_TRUE(sameFloats(stored.layers.at("rezuro.distance"), image.layers[2].values));
        EXPECT_TRUE(sameFloats(stored.sumRgb, image.rgb));

        EXPECT_EQ(still::readSumHeader(file).layers,
                  (std::vector<std::string>{"albedo.G", "normal.Z", "rezuro.distance"}));
        const SumImage read = still::readSumExr(file);
        EXPECT_TRUE(sameFloats(read.rgb, image.rgb));
        ASSERT_EQ(read.layers.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(read.layers[i].name, image.layers[i].name);
            EXPECT_TRUE(sameFloats(read.layers[i].values, image.layers[i].values)) << image.layers[i].name;
        }
    }

    // A plane that does not match the picture, a layer without a dot or one
    // that would take a shown channel's place, is refused, not read past its end.
    for (const auto& wrong : {SumPlane{"albedo.B", std::vector<float>(11)}, SumPlane{"Z", std::vector<float>(12)},
                              SumPlane{"raw.R", std::vector<float>(12)},
                              SumPlane{"rezuro.sum.R", std::vector<float>(12)}}) {
        SumImage bad = image;
        bad.layers.push_back(wrong);
        EXPECT_THROW(still::writeSumExr(folder / "bad.exr", bad), still::ImageFileError) << wrong.name;
    }
    EXPECT_THROW(still::writeSumExr(folder / "bad.exr", image, still::ExrCompression::zip,
                                    std::span<const float>(denoised).first(5)),
                 still::ImageFileError);
}

// A file of the layout written before the means were shown (the sums in R,
// G, B and in every layer) reads as the same sum, and merges with one of
// today's.
TEST(StillExr, ReadsTheEarlierLayoutAlike)
{
    stilltest::ScratchFolder folder;
    SumImage image = sampleImage(5, 2, 4, 6, 8);
    image.layers = {{"albedo.R", std::vector<float>(10, 2.5f)}, {"rezuro.surfaces", std::vector<float>(10, 3.0f)}};
    image.layers[0].values[3] = 0.1f;
    still::writeSumExr(folder / "now.exr", image);
    stilltest::writeOlderLayoutCopy(folder / "now.exr", folder / "before.exr");
    EXPECT_EQ(stilltest::readExrWithOpenExr(folder / "before.exr").channels,
              (std::vector<std::string>{"B", "G", "R", "albedo.R", "rezuro.surfaces"}));

    const still::SumHeader now = still::readSumHeader(folder / "now.exr");
    const still::SumHeader before = still::readSumHeader(folder / "before.exr");
    EXPECT_TRUE(now.exactSumChannels);
    EXPECT_FALSE(before.exactSumChannels);
    EXPECT_EQ(before.layers, now.layers);
    const SumImage read = still::readSumExr(folder / "before.exr");
    EXPECT_TRUE(sameFloats(read.rgb, image.rgb));
    ASSERT_EQ(read.layers.size(), 2u);
    EXPECT_TRUE(sameFloats(read.layers[0].values, image.layers[0].values));
    EXPECT_TRUE(sameFloats(read.layers[1].values, image.layers[1].values));

    SumImage later = image;
    later.firstSample = 7;
    later.lastSample = 7;
    later.sampleCount = 1;
    still::writeSumExr(folder / "later.exr", later);
    const std::vector<std::filesystem::path> parts = {folder / "later.exr", folder / "before.exr"};
    const still::MergedSum merged = still::mergeSumFiles(parts, false);
    EXPECT_EQ(merged.sum.sampleCount, 4);
    EXPECT_EQ(merged.sum.rgb[0], image.rgb[0] + image.rgb[0]);
    EXPECT_EQ(merged.sum.layers[1].values[0], 6.0f);
}

TEST(StillExr, RefusesWhatIsNotASumOfOurs)
{
    stilltest::ScratchFolder folder;
    const SumImage image = sampleImage(6, 4, 1, 2, 3);
    const auto writeTheirs = [&](const std::string& name, auto change) {
        stilltest::ExrWriteSettings settings;
        change(settings);
        stilltest::writeExrWithOpenExr(folder / name, image.width, image.height, image.rgb, settings);
    };
    writeTheirs("plain.exr", [](auto& s) { s.ourAttributes = false; });
    writeTheirs("backwards.exr", [](auto& s) { s.sampleRange = {4, 3}; });
    writeTheirs("tooMany.exr", [](auto& s) {
        s.sampleRange = {1, 2};
        s.sampleCount = 3;
    });
    writeTheirs("zeroth.exr", [](auto& s) { s.sampleRange = {0, 2}; });
    writeTheirs("noBlue.exr", [](auto& s) { s.noBlue = true; });
    // Exact sums, but not all three of the picture's.
    {
        Imf::Header header(1, 1);
        header.insert("rezuroSampleRange", Imf::V2iAttribute(IMATH_NAMESPACE::V2i(1, 1)));
        header.insert("rezuroSampleCount", Imf::IntAttribute(1));
        float values[4] = {};
        Imf::FrameBuffer frame;
        int at = 0;
        for (const char* name : {"R", "G", "B", "rezuro.sum.R"}) {
            header.channels().insert(name, Imf::Channel(Imf::FLOAT));
            frame.insert(name, Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(&values[at++]), sizeof(float),
                                          sizeof(float)));
        }
        Imf::OutputFile out((folder / "halfSums.exr").string().c_str(), header);
        out.setFrameBuffer(frame);
        out.writePixels(1);
    }
    std::ofstream(folder / "text.exr") << "not a picture at all";
    std::ofstream(folder / "empty.exr");
    std::filesystem::create_directory(folder / "folder.exr");
    const std::vector<std::uint8_t> black(3, 0);
    still::writePng(folder / "picture.exr", 1, 1, std::span<const std::uint8_t>(black));

    const std::pair<const char*, const char*> cases[] = {
        {"plain.exr", "lacks the rezuroSampleRange"},
        {"backwards.exr", "do not fit together"},
        {"tooMany.exr", "do not fit together"},
        {"zeroth.exr", "do not fit together"},
        {"noBlue.exr", "no B channel"},
        {"halfSums.exr", "no rezuro.sum.G channel"},
        {"text.exr", "not a sum written by rezuro-still"},
        {"empty.exr", "not a sum written by rezuro-still"},
        {"picture.exr", "not a sum written by rezuro-still"},
        {"folder.exr", "not a regular file"},
        {"missing.exr", "cannot read"},
    };
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name);
        const std::string message = failureOf([&] { still::readSumHeader(folder / name); });
        EXPECT_NE(message.find(reason), std::string::npos) << message;
        EXPECT_NE(message.find(name), std::string::npos) << message;
    }
}

// The samples a run was asked for and the program that wrote the file ride
// along; files without them (from before) read as not saying; an asked range
// that does not hold the file's own samples is refused.
TEST(StillExr, RecordsTheAskedSamplesAndTheWriter)
{
    stilltest::ScratchFolder folder;
    struct Case {
        std::int64_t askedFirst, askedLast;
        std::string refusal; // "" when read back as written
    };
    const Case cases[] = {
        {5, 20, ""},
        {5, 9, ""},
        {0, 0, ""},
        {6, 20, "its asked sample range 6-20 does not hold its samples 5-9"},
        {5, 8, "its asked sample range 5-8 does not hold its samples 5-9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.askedFirst) + "-" + std::to_string(c.askedLast));
        SumImage image = sampleImage(3, 2, 5, 9, 1);
        image.askedFirstSample = c.askedFirst;
        image.askedLastSample = c.askedLast;
        const auto file = folder / "sum.exr";
        still::writeSumExr(file, image);
        if (!c.refusal.empty()) {
            const std::string message = failureOf([&] { still::readSumHeader(file); });
            EXPECT_NE(message.find(c.refusal), std::string::npos) << message;
            continue;
        }
        const still::SumHeader header = still::readSumHeader(file);
        EXPECT_EQ(header.askedFirstSample, c.askedFirst);
        EXPECT_EQ(header.askedLastSample, c.askedLast);
        EXPECT_EQ(header.version, still::sumWriterVersion());
        EXPECT_EQ(still::readSumExr(file).askedLastSample, c.askedLast);
    }
    EXPECT_TRUE(still::sumWriterVersion().starts_with("rezuro-still ")) << still::sumWriterVersion();
    // A file of another writer (or of before) says nothing of either.
    stilltest::writeExrWithOpenExr(folder / "theirs.exr", 1, 1, {1.0f, 2.0f, 3.0f}, {});
    const still::SumHeader theirs = still::readSumHeader(folder / "theirs.exr");
    EXPECT_EQ(theirs.askedLastSample, 0);
    EXPECT_EQ(theirs.version, "");
}

// A damaged file must be refused, never read out of bounds or crash.
TEST(StillExr, DamagedFilesAreRefusedSafely)
{
    stilltest::ScratchFolder folder;
    const auto good = folder / "good.exr";
    still::writeSumExr(good, sampleImage(5, 3, 1, 1, 4), still::ExrCompression::zip);
    std::ifstream in(good, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto damaged = folder / "damaged.exr";
    const auto tryRead = [&](const std::vector<char>& content) {
        std::ofstream(damaged, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
        try {
            const SumImage read = still::readSumExr(damaged);
            EXPECT_EQ(read.rgb.size(), read.pixelCount() * 3);
        } catch (const still::ImageFileError&) {
        }
    };
    for (std::size_t cut = 0; cut < bytes.size(); cut += 7) {
        tryRead(std::vector<char>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
    }
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        auto changed = bytes;
        changed[at] = static_cast<char>(0xFF);
        tryRead(changed);
    }
}

// Headers made to ask for memory: each is refused from its bytes before any
// buffer is sized by it, so reading all of them takes little memory.
TEST(StillExr, CraftedHeadersAreRefusedBeforeAllocating)
{
    stilltest::ScratchFolder folder;
    using Crafted = stilltest::CraftedExr;
    const auto word = [](std::uint32_t value) {
        std::string bytes;
        for (int i = 0; i < 4; ++i) {
            bytes += static_cast<char>(value >> (8 * i) & 0xFF);
        }
        return bytes;
    };

    // The control: a small header built this way is read, and only its
    // missing pixels are refused.
    stilltest::writeCraftedExr(folder / "small.exr", Crafted{});
    EXPECT_EQ(still::readSumHeader(folder / "small.exr").width, 4);
    EXPECT_THROW(still::readSumExr(folder / "small.exr"), still::ImageFileError);

    const std::string floatChannel = word(2) + std::string(4, '\0') + word(1) + word(1);
    struct Case {
        const char* what;
        Crafted crafted;
        const char* reason;
    };
    const auto sized = [](int width, int height, int compression, int linesPerChunk) {
        Crafted crafted;
        crafted.width = width;
        crafted.height = height;
        crafted.compression = compression;
        crafted.linesPerChunk = linesPerChunk;
        return crafted;
    };
    const auto withAttribute = [](Crafted::Attribute attribute) {
        Crafted crafted;
        crafted.extra.push_back(std::move(attribute));
        return crafted;
    };
    const auto flagged = [](int flags) {
        Crafted crafted;
        crafted.versionFlags = flags;
        return crafted;
    };
    const Case cases[] = {
        {"wider than rendered, full offset table", sized(65536, 4096, 0, 1), "its size 65536x4096 is not one"},
        {"40000 a side", sized(40000, 40000, 3, 16), "its size 40000x40000 is not one"},
        {"largest size, uncompressed, no pixels", sized(16384, 4096, 0, 1), "more than its"},
        {"largest size, ZIP, no pixels", sized(16384, 16384, 3, 16), "more than its"},
        {"an attribute past the end", withAttribute({"junk", "someType", "abc", 0x7FFFFFF0u}), "runs past the end"},
        {"a channel list longer than declared",
         withAttribute({"more", "chlist", "A" + std::string(1, '\0') + floatChannel + std::string(1, '\0'), 3u}),
         "damaged channel list"},
        {"a string of two gigabytes", withAttribute({"names", "stringvector", word(0x7FFFFFF0u) + "ab", {}}),
         "damaged list of strings"},
        {"a preview of 65535 squared", withAttribute({"preview", "preview", word(65535) + word(65535), {}}),
         "preview of the wrong size"},
        {"a box of 15 bytes", withAttribute({"box", "box2i", std::string(15, '\0'), {}}), "a box2i of 15 bytes"},
        {"tiled", flagged(0x200), "tiled, deep or in several parts"},
        {"several parts", flagged(0x1000), "tiled, deep or in several parts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = folder / "crafted.exr";
        stilltest::writeCraftedExr(file, c.crafted);
        for (const bool whole : {false, true}) {
            const std::string message = failureOf([&] {
                if (whole) {
                    still::readSumExr(file);
                } else {
                    still::readSumHeader(file);
                }
            });
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
            EXPECT_NE(message.find("crafted.exr"), std::string::npos) << message;
        }
    }
    // Before these checks the first cases alone took gigabytes.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(usage.ru_maxrss, 512 * 1024) << "kB at most resident";
}

TEST(StillPng, LibpngReadsBackEverySampleAt8And16Bits)
{
    const std::pair<int, int> sizes[] = {{1, 1}, {3, 2}, {200, 150}};
    stilltest::ScratchFolder folder;
    std::mt19937 random(7);
    for (const auto& [width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const std::size_t samples = static_cast<std::size_t>(width) * height * 3;
        std::vector<std::uint8_t> bytes(samples);
        std::vector<std::uint16_t> words(samples);
        for (std::size_t i = 0; i < samples; ++i) {
            bytes[i] = static_cast<std::uint8_t>(random());
            words[i] = static_cast<std::uint16_t>(random());
        }
        still::writePng(folder / "8.png", width, height, std::span<const std::uint8_t>(bytes));
        still::writePng(folder / "16.png", width, height, std::span<const std::uint16_t>(words));
        const auto read8 = stilltest::readPngWithLibpng(folder / "8.png");
        EXPECT_EQ(read8.width, width);
        EXPECT_EQ(read8.height, height);
        EXPECT_EQ(read8.bits, 8);
        EXPECT_TRUE(read8.rgb == bytes);
        const auto read16 = stilltest::readPngWithLibpng(folder / "16.png");
        EXPECT_EQ(read16.bits, 16);
        EXPECT_TRUE(read16.rgb16 == words);
    }
}

TEST(StillPng, CompressesAndRefusesPixelsThatDoNotMatchTheSize)
{
    stilltest::ScratchFolder folder;
    // A flat 1920x1080 picture: 6 MB as raw samples, a few kB through zlib.
    const std::vector<std::uint8_t> flat(1920u * 1080 * 3, 90);
    still::writePng(folder / "flat.png", 1920, 1080, std::span<const std::uint8_t>(flat));
    EXPECT_LT(std::filesystem::file_size(folder / "flat.png"), 100000u);

    const std::vector<std::uint8_t> rgb(12);
    EXPECT_THROW(still::writePng(folder / "a.png", 2, 3, std::span<const std::uint8_t>(rgb)), still::ImageFileError);
    EXPECT_THROW(still::writePng(folder / "b.png", 0, 4, std::span<const std::uint8_t>()), still::ImageFileError);
    EXPECT_THROW(still::writePng(folder / "missing/c.png", 2, 2, std::span<const std::uint8_t>(rgb)),
                 still::ImageFileError);
}

} // namespace
