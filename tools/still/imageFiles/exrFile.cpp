#include "tools/still/imageFiles/exrFile.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfIntAttribute.h>
#include <ImfOutputFile.h>
#include <ImfStringAttribute.h>
#include <ImfVecAttribute.h>

#include "version/version.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

namespace still {
namespace {

const std::string rangeName(sampleRangeAttribute);
const std::string countName(sampleCountAttribute);
const std::string versionName(versionAttribute);
const std::string commitName(commitAttribute);
const char* const pictureChannels[3] = {"R", "G", "B"};

bool isLayered(const std::string& channel) { return channel.find('.') != std::string::npos; }

// A slice of floats at stride floats apart, laid out from the data window's
// corner (OpenEXR addresses pixels by their window coordinates).
Imf::Slice floatSlice(const float* first, std::size_t stride, int width, const Imath::Box2i& window)
{
    const std::size_t xStride = stride * sizeof(float);
    const std::size_t yStride = xStride * static_cast<std::size_t>(width);
    char* base = reinterpret_cast<char*>(const_cast<float*>(first)) -
                 static_cast<std::ptrdiff_t>(window.min.x) * static_cast<std::ptrdiff_t>(xStride) -
                 static_cast<std::ptrdiff_t>(window.min.y) * static_cast<std::ptrdiff_t>(yStride);
    return Imf::Slice(Imf::FLOAT, base, xStride, yStride);
}

[[noreturn]] void notOurs(const std::filesystem::path& file, const std::string& why)
{
    throw ImageFileError(file.string() + " is not a sum written by rezuro-still: " + why);
}

} // namespace

void writeSumExr(const std::filesystem::path& file, const SumImage& image, ExrCompression compression)
{
    // OpenEXR reads as many values as the header promises.
    bool fits = image.width > 0 && image.height > 0 && image.rgb.size() == image.pixelCount() * 3;
    for (const SumPlane& layer : image.layers) {
        fits = fits && isLayered(layer.name) && layer.values.size() == image.pixelCount();
    }
    if (!fits) {
        throw ImageFileError("cannot write " + file.string() + ": the sum's planes do not match its size");
    }
    try {
        Imf::Header header(image.width, image.height);
        header.compression() = compression == ExrCompression::zip ? Imf::ZIP_COMPRESSION : Imf::NO_COMPRESSION;
        header.insert(rangeName, Imf::V2iAttribute(Imath::V2i(static_cast<int>(image.firstSample),
                                                              static_cast<int>(image.lastSample))));
        header.insert(countName, Imf::IntAttribute(static_cast<int>(image.sampleCount)));
        header.insert(versionName, Imf::StringAttribute(rezuro::projectVersion));
        header.insert(commitName, Imf::StringAttribute(rezuro::buildCommit));
        Imf::FrameBuffer frame;
        const Imath::Box2i window = header.dataWindow();
        for (int c = 0; c < 3; ++c) {
            header.channels().insert(pictureChannels[c], Imf::Channel(Imf::FLOAT));
            frame.insert(pictureChannels[c], floatSlice(image.rgb.data() + c, 3, image.width, window));
        }
        for (const SumPlane& layer : image.layers) {
            header.channels().insert(layer.name, Imf::Channel(Imf::FLOAT));
            frame.insert(layer.name, floatSlice(layer.values.data(), 1, image.width, window));
        }
        Imf::OutputFile out(file.string().c_str(), header);
        out.setFrameBuffer(frame);
        out.writePixels(image.height);
    } catch (const std::exception& error) {
        throw ImageFileError("cannot write " + file.string() + ": " + error.what());
    }
}

SumHeader readSumHeader(const std::filesystem::path& file)
{
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    if (error) {
        throw ImageFileError("cannot read " + file.string() + ": " + error.message());
    }
    if (!std::filesystem::is_regular_file(status)) {
        throw ImageFileError("cannot read " + file.string() + ": it is not a regular file");
    }
    SumHeader sum;
    try {
        // Opening reads the header only; a file of another kind fails on its
        // first bytes.
        Imf::InputFile in(file.string().c_str());
        const Imf::Header& header = in.header();
        const Imath::Box2i window = header.dataWindow();
        sum.width = window.max.x - window.min.x + 1;
        sum.height = window.max.y - window.min.y + 1;
        for (const char* channel : pictureChannels) {
            if (header.channels().findChannel(channel) == nullptr) {
                notOurs(file, std::string("it has no ") + channel + " channel");
            }
        }
        for (auto channel = header.channels().begin(); channel != header.channels().end(); ++channel) {
            if (isLayered(channel.name())) {
                sum.layers.emplace_back(channel.name());
            }
        }
        std::sort(sum.layers.begin(), sum.layers.end());
        const auto* range = header.findTypedAttribute<Imf::V2iAttribute>(rangeName);
        const auto* count = header.findTypedAttribute<Imf::IntAttribute>(countName);
        if (range == nullptr || count == nullptr) {
            notOurs(file, "it lacks the " + rangeName + " or " + countName + " attribute");
        }
        sum.firstSample = range->value().x;
        sum.lastSample = range->value().y;
        sum.sampleCount = count->value();
        if (const auto* version = header.findTypedAttribute<Imf::StringAttribute>(versionName)) {
            sum.version = version->value();
        }
        if (const auto* commit = header.findTypedAttribute<Imf::StringAttribute>(commitName)) {
            sum.commit = commit->value();
        }
    } catch (const ImageFileError&) {
        throw;
    } catch (const std::exception& error) {
        notOurs(file, error.what());
    }
    // Beyond what any GPU renders; a damaged header must not ask for
    // terabytes of memory.
    constexpr int largestSide = 1 << 16;
    if (sum.width < 1 || sum.height < 1 || sum.width > largestSide || sum.height > largestSide) {
        notOurs(file, "its size " + std::to_string(sum.width) + "x" + std::to_string(sum.height) +
                          " is not one rezuro-still renders");
    }
    if (sum.firstSample < 1 || sum.lastSample < sum.firstSample || sum.sampleCount < 1 ||
        sum.sampleCount > sum.lastSample - sum.firstSample + 1) {
        notOurs(file, "its sample range " + std::to_string(sum.firstSample) + "-" + std::to_string(sum.lastSample) +
                          " and count " + std::to_string(sum.sampleCount) + " do not fit together");
    }
    return sum;
}

SumImage emptySumLike(const SumHeader& header)
{
    SumImage sum;
    sum.width = header.width;
    sum.height = header.height;
    sum.rgb.assign(sum.pixelCount() * 3, 0.0f);
    for (const std::string& name : header.layers) {
        sum.layers.push_back({name, std::vector<float>(sum.pixelCount(), 0.0f)});
    }
    return sum;
}

namespace {

// The pixels of file, whose header is header, as float planes of sum's shape:
// one file's pixels, whatever type they are stored as.
void readPixels(const std::filesystem::path& file, const SumHeader& header, std::vector<float>& rgb,
                std::vector<std::vector<float>>& layers)
{
    try {
        Imf::InputFile in(file.string().c_str());
        const Imath::Box2i window = in.header().dataWindow();
        if (window.max.x - window.min.x + 1 != header.width || window.max.y - window.min.y + 1 != header.height) {
            throw ImageFileError(file.string() + " changed while it was read");
        }
        const std::size_t pixels = static_cast<std::size_t>(header.width) * static_cast<std::size_t>(header.height);
        rgb.assign(pixels * 3, 0.0f);
        layers.assign(header.layers.size(), std::vector<float>(pixels, 0.0f));
        Imf::FrameBuffer frame;
        for (int c = 0; c < 3; ++c) {
            frame.insert(pictureChannels[c], floatSlice(rgb.data() + c, 3, header.width, window));
        }
        for (std::size_t i = 0; i < layers.size(); ++i) {
            frame.insert(header.layers[i], floatSlice(layers[i].data(), 1, header.width, window));
        }
        in.setFrameBuffer(frame);
        in.readPixels(window.min.y, window.max.y);
    } catch (const ImageFileError&) {
        throw;
    } catch (const std::exception& error) {
        throw ImageFileError("cannot read " + file.string() + ": " + error.what());
    }
}

} // namespace

void addSumPixels(const std::filesystem::path& file, const SumHeader& header, SumImage& sum)
{
    const auto add = [](const std::vector<float>& from, std::vector<float>& into) {
        std::transform(into.begin(), into.end(), from.begin(), into.begin(), [](float a, float b) { return a + b; });
    };
    std::vector<float> rgb;
    std::vector<std::vector<float>> layers;
    readPixels(file, header, rgb, layers);
    add(rgb, sum.rgb);
    for (std::size_t i = 0; i < layers.size(); ++i) {
        add(layers[i], sum.layers[i].values);
    }
}

SumImage readSumExr(const std::filesystem::path& file)
{
    const SumHeader header = readSumHeader(file);
    SumImage sum = emptySumLike(header);
    // Taken as stored, not added to zeros (which would turn -0 into +0).
    std::vector<std::vector<float>> layers;
    readPixels(file, header, sum.rgb, layers);
    for (std::size_t i = 0; i < layers.size(); ++i) {
        sum.layers[i].values = std::move(layers[i]);
    }
    sum.firstSample = header.firstSample;
    sum.lastSample = header.lastSample;
    sum.sampleCount = header.sampleCount;
    return sum;
}

} // namespace still
