/*
 * Tests the merging of sum EXR files. Parts are written with writeSumExr into a scratch folder,
 * then merged through runMerge, which writes an output file, or through mergeSumFiles, which
 * returns the merged sum. Results are read back with the OpenEXR or libpng helpers and checked
 * against sums, counts and sample ranges worked out by hand. The cases cover input order and
 * grouping, gaps refused unless allowed, joining the asked ranges, reading every header before any
 * pixels, matching layers, and refusals that leave the folder's files as they were.
 */
#include "testFiles.h"
#include "tools/still/commands.h"
#include "tools/still/errors.h"
#include "tools/still/imageFiles/exrFile.h"
#include "tools/still/imageFiles/pngFile.h"
#include "tools/still/merge.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace {

using stilltest::failureOf;

using still::SumImage;

// A sum whose every value is `value`, so that merged values are easy to predict.
SumImage flat(int width, int height, std::int64_t first, std::int64_t last, float value)
{
    // Every field of a sum is set here. sampleCount counts both ends, so flat(..., 4, 6, ...)
    // holds 3 samples, and rgb gets three floats per pixel.
    SumImage image;
    image.width = width;
    image.height = height;
    image.firstSample = first;
    image.lastSample = last;
    image.sampleCount = last - first + 1;
    image.rgb.assign(image.pixelCount() * 3, value);
    return image;
}

void save(const std::filesystem::path& file, const SumImage& image) { still::writeSumExr(file, image); }

TEST(StillMerge, AddsSumsAndCountsInAnyOrder)
{
    stilltest::ScratchFolder folder;
    SumImage middle = flat(4, 3, 3, 3, 0.5f);
    middle.rgb[0] = 10.0f; // the top-left red stays apart from the rest
    save(folder / "b.exr", middle);
    save(folder / "c.exr", flat(4, 3, 4, 6, 1.5f));
    save(folder / "a.exr", flat(4, 3, 1, 2, 1.0f));

    still::MergeOptions options;
    // The inputs are listed out of sample order (4-6, then 1-2, then 3), yet the merged range must
    // come out as 1-6.
    options.inputs = {folder / "c.exr", folder / "a.exr", folder / "b.exr"};
    options.out = folder / "all.exr";
    options.quiet = true;
    EXPECT_EQ(still::runMerge(options), 0);

    const auto merged = stilltest::readExrWithOpenExr(folder / "all.exr");
    EXPECT_EQ(merged.sampleRange, (std::pair{1, 6}));
    EXPECT_EQ(merged.sampleCount, 6);
    // Worked sums: the top-left red is 10 + 1.5 + 1.0 = 12.5, every other value is 0.5 + 1.5 + 1.0
    // = 3.0, and the count is 1 + 3 + 2 = 6.
    EXPECT_FLOAT_EQ(merged.sumRgb[0], 12.5f);
    EXPECT_FLOAT_EQ(merged.sumRgb[1], 3.0f);
    EXPECT_FLOAT_EQ(merged.sumRgb.back(), 3.0f);
    // What a viewer shows is the mean.
    EXPECT_FLOAT_EQ(merged.rgb[1], 0.5f);

    // As a picture: the average 3 / 6 = 0.5 shows as 186; 12.5 / 6 clamps.
    options.out = folder / "all.png";
    still::runMerge(options);
    const auto picture = stilltest::readPngWithLibpng(folder / "all.png");
    // A 4x3 picture with three bytes per pixel.
    ASSERT_EQ(picture.rgb.size(), 4u * 3 * 3);
    EXPECT_EQ(picture.rgb[0], 255);
    EXPECT_EQ(picture.rgb[1], 186);
    EXPECT_EQ(picture.rgb.back(), 186);

    // The file of the earlier encoder joins in.
    save(folder / "before.exr", flat(3, 2, 1, 4, 2.0f));
    // The file's name gives samples 5 to 9 at 3x2, and before.exr adds samples 1-4 at the same
    // size. The ranges adjoin, so the count is 4 + 5 = 9. Because before.exr adds 2.0, the
    // expected 3.0 means the stored file's top-left red sum is 1.0.
    const std::filesystem::path old = std::filesystem::path(STILL_TEST_FILES) / "samples5to9-3x2-uncompressed.exr";
    const std::vector<std::filesystem::path> withOld = {old, folder / "before.exr"};
    const auto joined = still::mergeSumFiles(withOld, false);
    EXPECT_EQ(joined.sum.sampleCount, 9);
    EXPECT_FLOAT_EQ(joined.sum.rgb[0], 3.0f);
}

// (a+b)+c and a+(b+c) and a+b+c agree to float rounding, whatever the values.
TEST(StillMerge, GroupingDoesNotMatter)
{
    stilltest::ScratchFolder folder;
    // A fixed seed gives the same random sums, and so the same check, on every run.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> value(0.0f, 1000.0f);
    // The ranges adjoin (1-3, 4, 5-9), so every grouping merges into 1-9 with no gap.
    const std::pair<int, int> ranges[] = {{1, 3}, {4, 4}, {5, 9}};
    const char* names[] = {"a.exr", "b.exr", "c.exr"};
    for (int i = 0; i < 3; ++i) {
        SumImage part = flat(16, 9, ranges[i].first, ranges[i].second, 0.0f);
        for (float& v : part.rgb) {
            v = value(random);
        }
        save(folder / names[i], part);
    }
    // Merges the given files into folder/out and reads the result back through OpenEXR.
    const auto merge = [&](std::vector<std::filesystem::path> inputs, const std::string& out) {
        still::MergeOptions options;
        options.inputs = std::move(inputs);
        options.out = folder / out;
        options.quiet = true;
        still::runMerge(options);
        return stilltest::readExrWithOpenExr(folder / out);
    };
    merge({folder / "a.exr", folder / "b.exr"}, "ab.exr");
    merge({folder / "b.exr", folder / "c.exr"}, "bc.exr");
    const auto left = merge({folder / "ab.exr", folder / "c.exr"}, "ab_c.exr");
    const auto right = merge({folder / "a.exr", folder / "bc.exr"}, "a_bc.exr");
    // The flat merge lists the parts in reverse order, so it also checks that input order does not
    // matter.
    const auto flatMerge = merge({folder / "c.exr", folder / "b.exr", folder / "a.exr"}, "abc.exr");
    for (const auto* other : {&right, &flatMerge}) {
        EXPECT_EQ(other->sampleRange, (std::pair{1, 9}));
        EXPECT_EQ(other->sampleCount, 9);
        ASSERT_EQ(other->rgb.size(), left.rgb.size());
        for (std::size_t i = 0; i < left.rgb.size(); ++i) {
            // The tolerance is relative: 1e-6 of the value, e.g. 2e-4 for a value of 200. This
            // covers the different rounding of the additions in each grouping.
            ASSERT_NEAR(other->rgb[i], left.rgb[i], 1e-6f * left.rgb[i]) << i;
        }
    }
}

TEST(StillMerge, GapsAreRefusedNamingTheMissingSamplesUnlessAllowed)
{
    stilltest::ScratchFolder folder;
    // Ranges 1-2, 10-11 and 13 leave samples 3-9 and 12 in no file, which the message lists as
    // "3-9, 12".
    save(folder / "a.exr", flat(2, 2, 1, 2, 1.0f));
    save(folder / "b.exr", flat(2, 2, 10, 11, 1.0f));
    save(folder / "c.exr", flat(2, 2, 13, 13, 1.0f));
    still::MergeOptions options;
    options.inputs = {folder / "a.exr", folder / "b.exr", folder / "c.exr"};
    options.out = folder / "gap.exr";
    options.quiet = true;
    const std::string message = failureOf([&] { still::runMerge(options); });
    EXPECT_NE(message.find("samples 3-9, 12 are in none of the files"), std::string::npos) << message;
    EXPECT_NE(message.find("--allow-gaps"), std::string::npos) << message;
    // A refused merge writes no output file.
    EXPECT_FALSE(std::filesystem::exists(folder / "gap.exr"));

    options.allowGaps = true;
    EXPECT_EQ(still::runMerge(options), 0);
    const SumImage merged = still::readSumExr(folder / "gap.exr");
    EXPECT_EQ(merged.firstSample, 1);
    EXPECT_EQ(merged.lastSample, 13);
    // The range spans 1-13, but only 2 + 2 + 1 = 5 samples were taken.
    EXPECT_EQ(merged.sampleCount, 5);

    // A file with a gap inside is refused in turn, unless allowed again; the
    // missing samples themselves would overlap its range.
    save(folder / "d.exr", flat(2, 2, 14, 20, 1.0f));
    options.inputs = {folder / "gap.exr", folder / "d.exr"};
    options.out = folder / "more.exr";
    options.allowGaps = false;
    const std::string inside = failureOf([&] { still::runMerge(options); });
    // gap.exr spans 13 samples and holds 5, so it lacks 13 - 5 = 8. d.exr adjoins it at 14, so
    // only the gap inside gap.exr is refused.
    EXPECT_NE(inside.find("gap.exr lacks 8 of samples 1-13"), std::string::npos) << inside;
    // Samples 3-4 are among those gap.exr lacks, but they lie inside its range 1-13. So allowing
    // gaps does not help, and the merge is refused as an overlap.
    save(folder / "e.exr", flat(2, 2, 3, 4, 1.0f));
    options.inputs = {folder / "gap.exr", folder / "e.exr"};
    options.allowGaps = true;
    EXPECT_NE(failureOf([&] { still::runMerge(options); }).find("overlap"), std::string::npos);
}

// A merge records what its parts were asked for when that is one range of
// samples, so that a merge of parts that stopped early still says how far
// the whole render goes.
TEST(StillMerge, TheAskedSamplesOfThePartsTogether)
{
    stilltest::ScratchFolder folder;
    struct Part {
        std::int64_t first, last, askedFirst, askedLast;
    };
    struct Case {
        std::string name;
        std::vector<Part> parts;
        std::pair<std::int64_t, std::int64_t> asked;
    };
    // Each part is {first, last, askedFirst, askedLast}. Asks of 9-16 and 1-8 join into 1-16, and
    // 1-8 with 5-8 gives 1-8. A part asking 0-0, or asks of 1-4 and 9-12 that leave 5-8 between
    // them, make the result 0-0.
    const Case cases[] = {
        {"adjoining", {{9, 12, 9, 16}, {1, 8, 1, 8}}, {1, 16}},
        {"overlapping asks", {{1, 4, 1, 8}, {5, 8, 5, 8}}, {1, 8}},
        {"one from before", {{1, 8, 1, 8}, {9, 16, 0, 0}}, {0, 0}},
        {"apart", {{1, 4, 1, 4}, {9, 12, 9, 12}}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::filesystem::path> files;
        for (const Part& part : c.parts) {
            SumImage sum = flat(2, 2, part.first, part.last, 1.0f);
            sum.askedFirstSample = part.askedFirst;
            sum.askedLastSample = part.askedLast;
            // Names come from the count so far (part0, part1). Every case reuses them in the
            // shared folder, overwriting the previous case's files.
            files.push_back(folder / ("part" + std::to_string(files.size()) + ".exr"));
            save(files.back(), sum);
        }
        // In the "apart" case, samples 5-8 are in neither part.
        const auto merged = still::mergeSumFiles(files, true);
        EXPECT_EQ(merged.sum.askedFirstSample, c.asked.first);
        EXPECT_EQ(merged.sum.askedLastSample, c.asked.second);
    }
}

// Every header is read before any pixels: a file that is not a sum is found
// before the damaged pixels of the file named before it are read.
TEST(StillMerge, ChecksEveryHeaderBeforeAnyPixels)
{
    stilltest::ScratchFolder folder;
    save(folder / "damaged.exr", flat(64, 32, 1, 1, 1.0f));
    // Removing the last 40 bytes of the 64x32 file damages its pixel data. The merge of both must
    // still report text.exr first.
    std::filesystem::resize_file(folder / "damaged.exr", std::filesystem::file_size(folder / "damaged.exr") - 40);
    std::ofstream(folder / "text.exr") << "a note, not a picture";
    const std::vector<std::filesystem::path> both = {folder / "damaged.exr", folder / "text.exr"};
    const std::string message = failureOf([&] { still::mergeSumFiles(both, true); });
    EXPECT_NE(message.find("text.exr is not a sum written by rezuro-still"), std::string::npos) << message;

    // Alone, the damaged file gets past the header check and fails when its pixels are read; the
    // message names its full path.
    const std::vector<std::filesystem::path> alone = {folder / "damaged.exr"};
    const std::string pixels = failureOf([&] { still::mergeSumFiles(alone, true); });
    EXPECT_NE(pixels.find("cannot read " + (folder / "damaged.exr").string()), std::string::npos) << pixels;
}

TEST(StillMerge, LayersAreAddedAndMustMatch)
{
    stilltest::ScratchFolder folder;
    SumImage a = flat(2, 1, 1, 1, 1.0f);
    // Both files are 2x1, so a layer holds two values, added one by one: 0.25 + 1.0 = 1.25 and 0.5
    // + 2.0 = 2.5.
    a.layers = {{"albedo.R", {0.25f, 0.5f}}};
    SumImage b = flat(2, 1, 2, 3, 1.0f);
    b.layers = {{"albedo.R", {1.0f, 2.0f}}};
    save(folder / "a.exr", a);
    save(folder / "b.exr", b);
    save(folder / "plain.exr", flat(2, 1, 4, 4, 1.0f));
    const std::vector<std::filesystem::path> layered = {folder / "a.exr", folder / "b.exr"};
    const auto merged = still::mergeSumFiles(layered, false);
    ASSERT_EQ(merged.sum.layers.size(), 1u);
    EXPECT_EQ(merged.sum.layers[0].values, (std::vector<float>{1.25f, 2.5f}));

    // plain.exr has the same size but no layers, so its set of layers differs from a.exr's.
    const std::vector<std::filesystem::path> mixed = {folder / "a.exr", folder / "plain.exr"};
    const std::string message = failureOf([&] { still::mergeSumFiles(mixed, true); });
    EXPECT_NE(message.find("the layers differ"), std::string::npos) << message;
}

TEST(StillMerge, RefusesAndWritesNothing)
{
    struct Case {
        const char* what;
        std::vector<std::string> inputs;
        std::vector<std::string> named; // files the message must name
        const char* reason;
    };
    // The fixtures are a 1-2, b 3-4, overlap 4-9 (sharing sample 4 with b), and small at 3x3
    // against the others' 4x3. Each case pairs them so that only its own reason applies; for
    // example, a and small adjoin but differ in size.
    const Case cases[] = {
        {"different sizes", {"a.exr", "small.exr"}, {"a.exr", "small.exr"}, "sizes differ"},
        {"overlapping ranges", {"a.exr", "b.exr", "overlap.exr"}, {"b.exr", "overlap.exr"}, "overlap"},
        {"one file twice", {"a.exr", "a.exr"}, {"a.exr"}, "overlap"},
        {"a PNG", {"a.exr", "picture.png"}, {"picture.png"}, "not a sum written by rezuro-still"},
        {"an EXR from elsewhere", {"foreign.exr", "a.exr"}, {"foreign.exr"}, "not a sum written by rezuro-still"},
        {"a folder", {"a.exr", "folder.exr"}, {"folder.exr"}, "not a regular file"},
        {"a missing file", {"a.exr", "missing.exr"}, {"missing.exr"}, "cannot read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder per case keeps one case's files from touching the next.
        stilltest::ScratchFolder folder;
        save(folder / "a.exr", flat(4, 3, 1, 2, 1.0f));
        save(folder / "b.exr", flat(4, 3, 3, 4, 1.0f));
        save(folder / "overlap.exr", flat(4, 3, 4, 9, 1.0f));
        save(folder / "small.exr", flat(3, 3, 3, 4, 1.0f));
        std::filesystem::create_directory(folder / "folder.exr");
        // Twelve zero bytes make a 2x2 RGB picture.
        const std::vector<std::uint8_t> black(12, 0);
        still::writePng(folder / "picture.png", 2, 2, std::span<const std::uint8_t>(black));
        stilltest::ExrWriteSettings foreign;
        foreign.ourAttributes = false;
        // With ourAttributes off, the EXR is written without this program's own attributes. The 36
        // floats are 4x3 pixels times three channels.
        stilltest::writeExrWithOpenExr(folder / "foreign.exr", 4, 3, std::vector<float>(36, 0.0f), foreign);
        // These are the names before any merge; each refused merge, to EXR or to PNG, must leave
        // exactly these.
        const auto before = folder.names();

        for (const char* out : {"merged.exr", "merged.png"}) {
            still::MergeOptions options;
            for (const auto& name : c.inputs) {
                options.inputs.push_back(folder / name);
            }
            options.out = folder / out;
            options.quiet = true;
            const std::string message = failureOf([&] { still::runMerge(options); });
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
            for (const auto& name : c.named) {
                EXPECT_NE(message.find(name), std::string::npos) << message;
            }
            EXPECT_EQ(folder.names(), before);
        }
    }
}

} // namespace
