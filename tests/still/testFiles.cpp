/*
 * Helpers the tests use to read and write the program's files: PNGs through libpng, EXRs through
 * OpenEXR, and EXR headers assembled byte by byte. ScratchFolder gives each test its own temporary
 * folder and deletes it with everything inside when it is destroyed. readExrWithOpenExr loads
 * every channel as float planes and also works out the accumulated sums, whichever layout the file
 * uses. writeOlderLayoutCopy reads a file through readExrWithOpenExr and writes those sums back
 * out as plain channels. craftedExrBytes builds header bytes directly, so a test can set fields
 * and sizes that OpenEXR itself would not write.
 */
#include "testFiles.h"

#include <gtest/gtest.h>

#include <ImfChannelList.h>
#include <ImfCompressionAttribute.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfIntAttribute.h>
#include <ImfOutputFile.h>
#include <ImfVecAttribute.h>
#include <half.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

namespace stilltest {

// Returns the what() text of a std::exception that action throws, or "(no failure)" if it throws
// nothing; exceptions of other types pass through.
std::string failureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "(no failure)";
}

ScratchFolder::ScratchFolder()
{
    std::random_device random;
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = "rezuro-still-";
    // Outside a running test the name falls back to "test"; a '/' in a test name would otherwise
    // make a nested path.
    name += test != nullptr ? test->name() : "test";
    std::replace(name.begin(), name.end(), '/', '_');
    // The random suffix keeps folders apart when the same test name is used more than once.
    path_ = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchFolder::names() const
{
    std::vector<std::string> result;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
        result.push_back(entry.path().filename().string());
    }
    // directory_iterator gives no fixed order; sorting lets tests compare the result with an
    // expected vector, such as {"c.png"}.
    std::sort(result.begin(), result.end());
    return result;
}

namespace {

// Must not return to libpng: it records the failure, then jumps back to the setjmp in readRows.
void onPngError(png_structp png, png_const_charp message)
{
    ADD_FAILURE() << "libpng: " << message;
    png_longjmp(png, 1);
}

// libpng's low-level reader, which hands 16-bit samples over unchanged; it
// reports errors by longjmp, so this frame holds nothing with a destructor.
bool readRows(std::FILE* stream, RgbPicture* picture)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, nullptr);
    png_infop info = png_create_info_struct(png);
    // setjmp returns nonzero only when onPngError jumps back here; the structs are freed and the
    // read reports failure.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, stream);
    // SWAP_ENDIAN swaps 16-bit samples into little-endian order and leaves 8-bit samples as they
    // are.
    png_read_png(png, info, PNG_TRANSFORM_SWAP_ENDIAN, nullptr);
    EXPECT_EQ(png_get_color_type(png, info), PNG_COLOR_TYPE_RGB);
    picture->width = static_cast<int>(png_get_image_width(png, info));
    picture->height = static_cast<int>(png_get_image_height(png, info));
    picture->bits = png_get_bit_depth(png, info);
    png_bytepp rows = png_get_rows(png, info);
    // Assumes three samples per pixel, as the colour-type check expects; for example, width 48 at
    // 16 bits gives 48*3*2 = 288 bytes per row.
    const std::size_t rowBytes = static_cast<std::size_t>(picture->width) * 3 * (picture->bits / 8);
    std::vector<std::uint8_t>& bytes = picture->rgb;
    for (int y = 0; y < picture->height; ++y) {
        bytes.insert(bytes.end(), rows[y], rows[y] + rowBytes);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

// On a failed open or a failed read it records a test failure and returns a default RgbPicture.
RgbPicture readPngWithLibpng(const std::filesystem::path& file)
{
    std::FILE* stream = std::fopen(file.string().c_str(), "rb");
    if (stream == nullptr) {
        ADD_FAILURE() << "cannot open " << file;
        return {};
    }
    RgbPicture picture;
    const bool read = readRows(stream, &picture);
    // The stream is closed whether or not the read succeeded.
    std::fclose(stream);
    if (!read) {
        return {};
    }
    // For 16 bits the bytes move into rgb16, which holds half as many elements, and rgb is
    // emptied; a 48x27 picture gives 7776 bytes, which become 3888 values.
    if (picture.bits == 16) {
        // Swapped to this machine's order (little-endian, like every machine
        // the tests run on) while reading.
        picture.rgb16.resize(picture.rgb.size() / 2);
        std::memcpy(picture.rgb16.data(), picture.rgb.data(), picture.rgb.size());
        picture.rgb.clear();
    }
    return picture;
}

// Every channel is read through FLOAT slices, so half channels come back converted to float.
ExrContents readExrWithOpenExr(const std::filesystem::path& file)
{
    Imf::InputFile in(file.string().c_str());
    const Imf::Header& header = in.header();
    const auto window = header.dataWindow();
    ExrContents contents;
    contents.width = window.max.x - window.min.x + 1;
    contents.height = window.max.y - window.min.y + 1;
    contents.compression = header.compression() == Imf::NO_COMPRESSION  ? "none"
                           : header.compression() == Imf::ZIP_COMPRESSION ? "zip"
                                                                           : "other";
    for (auto channel = header.channels().begin(); channel != header.channels().end(); ++channel) {
        contents.channels.emplace_back(channel.name());
        // allFloat can only be cleared here, once a channel whose type is not FLOAT is found.
        contents.allFloat = contents.allFloat && channel.channel().type == Imf::FLOAT;
    }
    std::sort(contents.channels.begin(), contents.channels.end());
    // Any pixel that readPixels does not fill keeps -1.
    contents.rgb.assign(static_cast<std::size_t>(contents.width) * contents.height * 3, -1.0f);

    Imf::FrameBuffer frame;
    const std::size_t xStride = 3 * sizeof(float);
    const std::size_t yStride = xStride * static_cast<std::size_t>(contents.width);
    // Slices are addressed from the data window's origin.
    char* origin = reinterpret_cast<char*>(contents.rgb.data()) - window.min.x * static_cast<std::ptrdiff_t>(xStride) -
                   window.min.y * static_cast<std::ptrdiff_t>(yStride);
    frame.insert("R", Imf::Slice(Imf::FLOAT, origin, xStride, yStride));
    frame.insert("G", Imf::Slice(Imf::FLOAT, origin + sizeof(float), xStride, yStride));
    frame.insert("B", Imf::Slice(Imf::FLOAT, origin + 2 * sizeof(float), xStride, yStride));
    // Each channel other than R, G and B gets its own plane in layers, keyed by name.
    for (const std::string& name : contents.channels) {
        if (name == "R" || name == "G" || name == "B") {
            continue;
        }
        std::vector<float>& plane = contents.layers[name];
        plane.assign(static_cast<std::size_t>(contents.width) * contents.height, -1.0f);
        char* planeOrigin = reinterpret_cast<char*>(plane.data()) -
                            window.min.x * static_cast<std::ptrdiff_t>(sizeof(float)) -
                            window.min.y * static_cast<std::ptrdiff_t>(sizeof(float) * contents.width);
        frame.insert(name, Imf::Slice(Imf::FLOAT, planeOrigin, sizeof(float), sizeof(float) * contents.width));
    }
    in.setFrameBuffer(frame);
    in.readPixels(window.min.y, window.max.y);

    // Both attributes are optional and stay empty when the file lacks them.
    if (const auto* range = header.findTypedAttribute<Imf::V2iAttribute>("rezuroSampleRange")) {
        contents.sampleRange = std::pair{range->value().x, range->value().y};
    }
    if (const auto* count = header.findTypedAttribute<Imf::IntAttribute>("rezuroSampleCount")) {
        contents.sampleCount = count->value();
    }
    const std::string sumPrefix = "rezuro.sum.";
    // With no rezuro.sum.R channel, the visible channels hold the sums themselves and are copied
    // unchanged.
    if (!contents.layers.contains(sumPrefix + "R")) {
        contents.sumRgb = contents.rgb;
        contents.sumLayers = contents.layers;
        return contents;
    }
    // Otherwise rezuro.sum.R/G/B are interleaved into sumRgb, any other rezuro.sum.X is stored as
    // X (for example rezuro.sum.albedo.R becomes albedo.R), other rezuro.* layers keep their
    // names, and all remaining layers are left out.
    contents.sumRgb.resize(contents.rgb.size());
    for (std::size_t c = 0; c < 3; ++c) {
        const std::vector<float>& plane = contents.layers.at(sumPrefix + "RGB"[c]);
        for (std::size_t i = 0; i < plane.size(); ++i) {
            contents.sumRgb[i * 3 + c] = plane[i];
        }
    }
    for (const auto& [name, values] : contents.layers) {
        if (name.starts_with(sumPrefix)) {
            const std::string shown = name.substr(sumPrefix.size());
            if (shown != "R" && shown != "G" && shown != "B") {
                contents.sumLayers[shown] = values;
            }
        } else if (name.starts_with("rezuro.")) {
            contents.sumLayers[name] = values;
        }
    }
    return contents;
}

void writeOlderLayoutCopy(const std::filesystem::path& from, const std::filesystem::path& to, OlderLayers layers)
{
    // The sums come from readExrWithOpenExr, while the header is copied from the source so that
    // its windows and attributes carry over.
    const ExrContents sums = readExrWithOpenExr(from);
    Imf::Header header;
    {
        Imf::InputFile in(from.string().c_str());
        header = in.header();
    }
    // The channel list is rebuilt from scratch from the filtered planes.
    header.channels() = Imf::ChannelList();
    const std::size_t pixels = static_cast<std::size_t>(sums.width) * static_cast<std::size_t>(sums.height);
    std::map<std::string, std::vector<float>> planes = sums.sumLayers;
    std::erase_if(planes, [layers](const auto& plane) {
        const std::string& name = plane.first;
        // rezuro.lit is dropped unless layers is asTheyAre; the gloss, smoke and moment layers are
        // dropped only for beforeGloss.
        const bool gloss = name.starts_with("rezuro.gloss") || name == "rezuro.smoke" || name == "rezuro.moment.Y";
        return (layers != OlderLayers::asTheyAre && name == "rezuro.lit") ||
               (layers == OlderLayers::beforeGloss && gloss);
    });
    // The summed colour is split back into separate planes written as plain R, G and B channels.
    for (std::size_t c = 0; c < 3; ++c) {
        std::vector<float>& plane = planes[std::string(1, "RGB"[c])];
        plane.resize(pixels);
        for (std::size_t i = 0; i < pixels; ++i) {
            plane[i] = sums.sumRgb[i * 3 + c];
        }
    }
    const auto window = header.dataWindow();
    Imf::FrameBuffer frame;
    // Each plane is offset by the data window exactly as in readExrWithOpenExr.
    for (auto& [name, plane] : planes) {
        header.channels().insert(name, Imf::Channel(Imf::FLOAT));
        char* origin = reinterpret_cast<char*>(plane.data()) -
                       window.min.x * static_cast<std::ptrdiff_t>(sizeof(float)) -
                       window.min.y * static_cast<std::ptrdiff_t>(sizeof(float) * sums.width);
        frame.insert(name, Imf::Slice(Imf::FLOAT, origin, sizeof(float), sizeof(float) * sums.width));
    }
    Imf::OutputFile out(to.string().c_str(), header);
    out.setFrameBuffer(frame);
    out.writePixels(sums.height);
}

// The data window starts at (0,0); zip takes precedence over piz, and piz over no compression.
void writeExrWithOpenExr(const std::filesystem::path& file, int width, int height, const std::vector<float>& rgb,
                         const ExrWriteSettings& settings)
{
    Imf::Header header(width, height);
    header.compression() = settings.zip   ? Imf::ZIP_COMPRESSION
                           : settings.piz ? Imf::PIZ_COMPRESSION
                                          : Imf::NO_COMPRESSION;
    const Imf::PixelType type = settings.half ? Imf::HALF : Imf::FLOAT;
    for (const char* name : {"R", "G", "B"}) {
        // noBlue leaves B out of both the header and the frame buffer.
        if (!(settings.noBlue && std::string(name) == "B")) {
            header.channels().insert(name, Imf::Channel(type));
        }
    }
    // Alpha, when asked for, is a constant 1 in every pixel.
    std::vector<float> alpha(static_cast<std::size_t>(width) * height, 1.0f);
    if (settings.alpha) {
        header.channels().insert("A", Imf::Channel(type));
    }
    if (settings.ourAttributes) {
        header.insert("rezuroSampleRange",
                      Imf::V2iAttribute(IMATH_NAMESPACE::V2i(settings.sampleRange.first, settings.sampleRange.second)));
        header.insert("rezuroSampleCount", Imf::IntAttribute(settings.sampleCount));
    }
    Imf::OutputFile out(file.string().c_str(), header);
    // OpenEXR wants the frame buffer in the file's own pixel type.
    std::vector<half> halves(rgb.begin(), rgb.end());
    std::vector<half> alphaHalves(alpha.begin(), alpha.end());
    const std::size_t valueSize = settings.half ? sizeof(half) : sizeof(float);
    char* base = settings.half ? reinterpret_cast<char*>(halves.data())
                               : const_cast<char*>(reinterpret_cast<const char*>(rgb.data()));
    char* alphaBase = settings.half ? reinterpret_cast<char*>(alphaHalves.data()) : reinterpret_cast<char*>(alpha.data());
    Imf::FrameBuffer frame;
    const std::size_t xStride = 3 * valueSize;
    const std::size_t yStride = xStride * static_cast<std::size_t>(width);
    frame.insert("R", Imf::Slice(type, base, xStride, yStride));
    frame.insert("G", Imf::Slice(type, base + valueSize, xStride, yStride));
    if (!settings.noBlue) {
        frame.insert("B", Imf::Slice(type, base + 2 * valueSize, xStride, yStride));
    }
    if (settings.alpha) {
        frame.insert("A", Imf::Slice(type, alphaBase, valueSize, valueSize * static_cast<std::size_t>(width)));
    }
    out.setFrameBuffer(frame);
    out.writePixels(height);
}

namespace {

// Lowest byte first: value 0x0102 with 4 bytes gives 02 01 00 00.
std::string littleEndian(std::uint64_t value, int bytes)
{
    std::string text;
    for (int i = 0; i < bytes; ++i) {
        text += static_cast<char>(value >> (8 * i) & 0xFF);
    }
    return text;
}

std::string attributeBytes(const CraftedExr::Attribute& attribute)
{
    // declaredSize lets the size field disagree with the actual length of the value.
    const auto size = attribute.declaredSize.value_or(static_cast<std::uint32_t>(attribute.value.size()));
    return attribute.name + '\0' + attribute.type + '\0' + littleEndian(size, 4) + attribute.value;
}

std::string boxBytes(int width, int height)
{
    // A box2i from (0,0) to (width-1, height-1), written as four 4-byte integers.
    return littleEndian(0, 4) + littleEndian(0, 4) + littleEndian(static_cast<std::uint32_t>(width - 1), 4) +
           littleEndian(static_cast<std::uint32_t>(height - 1), 4);
}

} // namespace

std::string craftedExrBytes(const CraftedExr& crafted)
{
    std::string channels;
    // Channels in B, G, R order; the empty name added after the loop ends the list.
    for (const char* name : {"B", "G", "R"}) {
        // FLOAT, linear 0, three reserved bytes, sampling 1 by 1.
        channels += std::string(name) + '\0' + littleEndian(2, 4) + std::string(4, '\0') + littleEndian(1, 4) +
                    littleEndian(1, 4);
    }
    channels += '\0';
    const CraftedExr::Attribute usual[] = {
        {"channels", "chlist", channels, {}},
        {"compression", "compression", std::string(1, static_cast<char>(crafted.compression)), {}},
        {"dataWindow", "box2i", boxBytes(crafted.width, crafted.height), {}},
        {"displayWindow", "box2i", boxBytes(crafted.width, crafted.height), {}},
        {"lineOrder", "lineOrder", std::string(1, '\0'), {}},
        {"pixelAspectRatio", "float", littleEndian(0x3F800000, 4), {}},
        {"screenWindowCenter", "v2f", std::string(8, '\0'), {}},
        {"screenWindowWidth", "float", littleEndian(0x3F800000, 4), {}},
        {"rezuroSampleRange", "v2i", littleEndian(1, 4) + littleEndian(1, 4), {}},
        {"rezuroSampleCount", "int", littleEndian(1, 4), {}},
    };
    // The EXR magic number, followed by version 2 with the crafted flags ORed in.
    std::string bytes = littleEndian(20000630, 4) + littleEndian(2 | static_cast<std::uint32_t>(crafted.versionFlags), 4);
    for (const auto& attribute : usual) {
        bytes += attributeBytes(attribute);
    }
    for (const auto& attribute : crafted.extra) {
        bytes += attributeBytes(attribute);
    }
    // An empty attribute name marks the end of the header.
    bytes += '\0';
    if (crafted.offsetTable) {
        // Chunk count is height divided by linesPerChunk, rounded up: a height of 27 with 16 lines
        // per chunk gives 2; each offset points just past the table, where no chunk data follows.
        const std::uint64_t chunks =
            (static_cast<std::uint64_t>(crafted.height) + static_cast<std::uint64_t>(crafted.linesPerChunk) - 1) /
            static_cast<std::uint64_t>(crafted.linesPerChunk);
        const std::uint64_t end = bytes.size() + chunks * 8;
        for (std::uint64_t i = 0; i < chunks; ++i) {
            bytes += littleEndian(end, 8);
        }
    }
    return bytes;
}

void writeCraftedExr(const std::filesystem::path& file, const CraftedExr& crafted)
{
    const std::string bytes = craftedExrBytes(crafted);
    std::FILE* stream = std::fopen(file.c_str(), "wb");
    // ASSERT_NE returns from this function when the file cannot be opened, so nothing is written
    // in that case.
    ASSERT_NE(stream, nullptr) << file;
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fclose(stream);
}

} // namespace stilltest

