#include "tools/still/imageFiles/exrFile.h"

#include "tools/still/imageFiles/exrHeaderBytes.h"
#include "version/version.h"

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfIO.h>
#include <ImfInputFile.h>
#include <ImfIntAttribute.h>
#include <ImfOutputFile.h>
#include <ImfStdIO.h>
#include <ImfStringAttribute.h>
#include <ImfVecAttribute.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <optional>
#include <system_error>
#include <utility>

namespace still {
namespace {

const std::string rangeName(sampleRangeAttribute);
const std::string countName(sampleCountAttribute);
const std::string askedName(askedRangeAttribute);
const std::string versionName(versionAttribute);
const char* const pictureChannels[3] = {"R", "G", "B"};

bool isLayered(const std::string& channel) { return channel.find('.') != std::string::npos; }

// Whether a viewer shows the channel (the picture's R, G, B, or a layer such
// as albedo.R): it then holds the mean, with the exact sum beside it.
// rezuro-still's own layer is data that it alone reads, kept as the sum.
bool isShown(const std::string& channel) { return !channel.starts_with(ownLayerPrefix); }

// The channel that holds the sum of `channel` ("R" for the picture's red,
// or a layer's name): in a file with exact-sum channels a shown channel's
// sum is under rezuro.sum.; in one from before, every channel is its sum.
std::string sumChannel(const std::string& channel, bool exactSumChannels)
{
    return exactSumChannels && isShown(channel) ? std::string(exactSumPrefix) + channel : channel;
}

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

// The file OpenEXR writes into, keeping the first error the system reports:
// OpenEXR writes the table of line offsets from its destructor, where it
// swallows every failure, so a full disk would otherwise go unnoticed there.
class CheckedOutput : public Imf::OStream {
public:
    explicit CheckedOutput(const std::filesystem::path& file)
        : Imf::OStream(file.string().c_str()), stream_(std::fopen(file.string().c_str(), "wb"))
    {
        if (stream_ == nullptr) {
            error_ = errno != 0 ? errno : EIO;
        }
    }
    ~CheckedOutput() override
    {
        if (stream_ != nullptr) {
            std::fclose(stream_);
        }
    }

    void write(const char c[], int n) override
    {
        check();
        errno = 0;
        if (std::fwrite(c, 1, static_cast<std::size_t>(n), stream_) != static_cast<std::size_t>(n)) {
            failed();
        }
        position_ += static_cast<std::uint64_t>(n);
    }
    std::uint64_t tellp() override { return position_; }
    void seekp(std::uint64_t position) override
    {
        check();
        errno = 0;
#ifdef _WIN32
        const bool moved = _fseeki64(stream_, static_cast<__int64>(position), SEEK_SET) == 0;
#else
        const bool moved = fseeko(stream_, static_cast<off_t>(position), SEEK_SET) == 0;
#endif
        if (!moved) {
            failed();
        }
        position_ = position;
    }

    // Flushes and closes; the system's first error, or 0.
    int close()
    {
        if (stream_ != nullptr) {
            errno = 0;
            const bool flushed = std::fflush(stream_) == 0;
            if (!flushed && error_ == 0) {
                error_ = errno != 0 ? errno : EIO;
            }
            errno = 0;
            const bool closed = std::fclose(stream_) == 0;
            if (!closed && error_ == 0) {
                error_ = errno != 0 ? errno : EIO;
            }
            stream_ = nullptr;
        }
        return error_;
    }
    int error() const { return error_; }

private:
    void check() const
    {
        if (error_ != 0) {
            throw std::system_error(error_, std::generic_category());
        }
    }
    [[noreturn]] void failed()
    {
        error_ = errno != 0 ? errno : EIO;
        throw std::system_error(error_, std::generic_category());
    }

    std::FILE* stream_;
    std::uint64_t position_ = 0;
    int error_ = 0;
};

} // namespace

std::string sumWriterVersion() { return rezuro::versionLine("rezuro-still"); }

void writeSumExr(const std::filesystem::path& file, const SumImage& image, ExrCompression compression,
                 std::span<const float> denoised)
{
    // OpenEXR reads as many values as the header promises.
    const std::size_t pixels = image.pixelCount();
    bool fits = image.width > 0 && image.height > 0 && image.rgb.size() == pixels * 3 &&
                (denoised.empty() || denoised.size() == pixels * 3);
    for (const SumPlane& layer : image.layers) {
        fits = fits && isLayered(layer.name) && layer.values.size() == pixels &&
               !layer.name.starts_with(exactSumPrefix) && !layer.name.starts_with(rawPicturePrefix);
    }
    if (!fits) {
        throw cannotWrite(file.string(), "the sum's planes do not match its size");
    }
    // The means a viewer shows, each the sum divided by the count as the
    // picture's PNG divides it.
    const float count = static_cast<float>(std::max<std::int64_t>(image.sampleCount, 1));
    const auto meanOf = [count](const std::vector<float>& sum) {
        std::vector<float> mean(sum.size());
        std::transform(sum.begin(), sum.end(), mean.begin(), [count](float value) { return value / count; });
        return mean;
    };
    const std::vector<float> pictureMean = meanOf(image.rgb);
    std::vector<std::vector<float>> layerMeans;
    layerMeans.reserve(image.layers.size());
    for (const SumPlane& layer : image.layers) {
        layerMeans.push_back(isShown(layer.name) ? meanOf(layer.values) : std::vector<float>{});
    }
    CheckedOutput stream(file);
    if (stream.error() != 0) {
        throw cannotWrite(file.string(), std::strerror(stream.error()));
    }
    std::string reason;
    try {
        Imf::Header header(image.width, image.height);
        header.compression() = compression == ExrCompression::zip ? Imf::ZIP_COMPRESSION : Imf::NO_COMPRESSION;
        header.insert(rangeName, Imf::V2iAttribute(Imath::V2i(static_cast<int>(image.firstSample),
                                                              static_cast<int>(image.lastSample))));
        header.insert(countName, Imf::IntAttribute(static_cast<int>(image.sampleCount)));
        if (image.askedLastSample > 0) {
            header.insert(askedName, Imf::V2iAttribute(Imath::V2i(static_cast<int>(image.askedFirstSample),
                                                                  static_cast<int>(image.askedLastSample))));
        }
        header.insert(versionName, Imf::StringAttribute(sumWriterVersion()));
        Imf::FrameBuffer frame;
        const Imath::Box2i window = header.dataWindow();
        const auto add = [&](const std::string& name, const float* first, std::size_t stride) {
            header.channels().insert(name, Imf::Channel(Imf::FLOAT));
            frame.insert(name, floatSlice(first, stride, image.width, window));
        };
        const std::string raw(rawPicturePrefix);
        for (int c = 0; c < 3; ++c) {
            const std::string name = pictureChannels[c];
            add(name, (denoised.empty() ? pictureMean.data() : denoised.data()) + c, 3);
            if (!denoised.empty()) {
                add(raw + name, pictureMean.data() + c, 3);
            }
            add(sumChannel(name, true), image.rgb.data() + c, 3);
        }
        for (std::size_t i = 0; i < image.layers.size(); ++i) {
            const SumPlane& layer = image.layers[i];
            if (isShown(layer.name)) {
                add(layer.name, layerMeans[i].data(), 1);
            }
            add(sumChannel(layer.name, true), layer.values.data(), 1);
        }
        Imf::OutputFile out(stream, header);
        out.setFrameBuffer(frame);
        out.writePixels(image.height);
    } catch (const std::exception& error) {
        reason = error.what();
    }
    // The system's reason first: OpenEXR words it its own way, or not at all.
    if (const int error = stream.close(); error != 0) {
        reason = std::strerror(error);
    }
    if (!reason.empty()) {
        throw cannotWrite(file.string(), reason);
    }
}

namespace {

// The largest side rezuro-still renders; a file declaring more is not its sum.
constexpr std::int64_t largestSide = largestSumSide;

// A file holds at most this many bytes of pixels per byte of its length:
// stored plainly, one; run-length encoded, 64; through zlib (ZIP, PXR24,
// DWA) deflate reaches 1032 at most and PIZ less, so 2048 leaves room.
std::uint64_t mostPixelBytesPerByte(Imf::Compression compression)
{
    switch (compression) {
    case Imf::NO_COMPRESSION:
        return 1;
    case Imf::RLE_COMPRESSION:
        return 64;
    default:
        return 2048;
    }
}

std::string sizeText(std::int64_t width, std::int64_t height)
{
    return std::to_string(width) + "x" + std::to_string(height);
}

// An open sum file whose header passed every check: the size within the
// renderer's limits, no more pixels than the file's length can hold, the
// picture's sums (rezuro.sum.R/G/B, or R, G, B in a file from before), and
// our attributes. The header checked and the pixels read come from
// the same open file, whatever takes its name meanwhile.
class SumFile {
public:
    explicit SumFile(const std::filesystem::path& file);
    const SumHeader& sum() const { return sum_; }
    Imf::InputFile& input() { return *input_; }

private:
    void checkHeader(const std::filesystem::path& file, const Imf::Header& header, std::uint64_t length);

    std::ifstream bytes_;
    std::optional<Imf::StdIFStream> stream_;
    std::optional<Imf::InputFile> input_;
    SumHeader sum_;
};

SumFile::SumFile(const std::filesystem::path& file)
{
    std::error_code error;
    const auto status = std::filesystem::status(file, error);
    if (error) {
        throw ImageFileError("cannot read " + file.string() + ": " + error.message());
    }
    if (!std::filesystem::is_regular_file(status)) {
        throw ImageFileError("cannot read " + file.string() + ": it is not a regular file");
    }
    errno = 0;
    bytes_.open(file, std::ios::binary);
    if (!bytes_) {
        throw ImageFileError("cannot read " + file.string() + ": " +
                             (errno != 0 ? std::strerror(errno) : "it cannot be opened"));
    }
    try {
        bytes_.seekg(0, std::ios::end);
        const auto length = static_cast<std::uint64_t>(bytes_.tellg());
        bytes_.seekg(0);
        const ExrHeaderBytes stored = checkExrHeaderBytes(bytes_, length);
        if (!stored.problem.empty()) {
            notOurs(file, stored.problem);
        }
        int version = stored.version;
        bytes_.clear();
        bytes_.seekg(8);
        stream_.emplace(bytes_, file.string().c_str());
        Imf::Header header;
        header.readFrom(*stream_, version);
        checkHeader(file, header, length);
        // Only now may OpenEXR size its buffers by the header.
        bytes_.clear();
        stream_->seekg(0);
        input_.emplace(*stream_);
    } catch (const ImageFileError&) {
        throw;
    } catch (const std::exception& failure) {
        notOurs(file, failure.what());
    }
}

void SumFile::checkHeader(const std::filesystem::path& file, const Imf::Header& header, std::uint64_t length)
{
    const Imath::Box2i window = header.dataWindow();
    const std::int64_t width = std::int64_t{window.max.x} - window.min.x + 1;
    const std::int64_t height = std::int64_t{window.max.y} - window.min.y + 1;
    if (width < 1 || height < 1 || width > largestSide || height > largestSide) {
        notOurs(file, "its size " + sizeText(width, height) + " is not one rezuro-still renders (1 to " +
                          std::to_string(largestSide) + " a side)");
    }
    const auto pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    std::uint64_t stored = 0;
    std::size_t channels = 0;
    for (auto channel = header.channels().begin(); channel != header.channels().end(); ++channel) {
        const std::uint64_t bytes = channel.channel().type == Imf::HALF ? 2 : 4;
        const auto sampling = static_cast<std::uint64_t>(std::max(1, channel.channel().xSampling)) *
                              static_cast<std::uint64_t>(std::max(1, channel.channel().ySampling));
        stored += pixels * bytes / sampling;
        ++channels;
    }
    if (stored / mostPixelBytesPerByte(header.compression()) > length) {
        notOurs(file, "it declares " + sizeText(width, height) + " pixels of " + std::to_string(channels) +
                          " channels, more than its " + std::to_string(length) + " bytes can hold");
    }
    sum_.width = static_cast<int>(width);
    sum_.height = static_cast<int>(height);
    for (auto channel = header.channels().begin(); channel != header.channels().end(); ++channel) {
        sum_.exactSumChannels = sum_.exactSumChannels || std::string_view(channel.name()).starts_with(exactSumPrefix);
    }
    for (const char* channel : pictureChannels) {
        const std::string stored = sumChannel(channel, sum_.exactSumChannels);
        if (header.channels().findChannel(stored) == nullptr) {
            notOurs(file, "it has no " + stored + " channel");
        }
    }
    // The sums' layers. Beside exact sums, a shown channel is the mean of
    // one (or a picture made from them) and is not read.
    for (auto channel = header.channels().begin(); channel != header.channels().end(); ++channel) {
        const std::string name = channel.name();
        if (!sum_.exactSumChannels) {
            if (isLayered(name)) {
                sum_.layers.push_back(name);
            }
        } else if (name.starts_with(exactSumPrefix)) {
            std::string shown = name.substr(exactSumPrefix.size());
            if (isLayered(shown) && isShown(shown)) {
                sum_.layers.push_back(std::move(shown));
            }
        } else if (!isShown(name)) {
            sum_.layers.push_back(name);
        }
    }
    std::sort(sum_.layers.begin(), sum_.layers.end());
    const auto* range = header.findTypedAttribute<Imf::V2iAttribute>(rangeName);
    const auto* count = header.findTypedAttribute<Imf::IntAttribute>(countName);
    if (range == nullptr || count == nullptr) {
        notOurs(file, "it lacks the " + rangeName + " or " + countName + " attribute");
    }
    sum_.firstSample = range->value().x;
    sum_.lastSample = range->value().y;
    sum_.sampleCount = count->value();
    if (sum_.firstSample < 1 || sum_.lastSample < sum_.firstSample || sum_.sampleCount < 1 ||
        sum_.sampleCount > sum_.lastSample - sum_.firstSample + 1) {
        notOurs(file, "its sample range " + std::to_string(sum_.firstSample) + "-" +
                          std::to_string(sum_.lastSample) + " and count " + std::to_string(sum_.sampleCount) +
                          " do not fit together");
    }
    if (const auto* asked = header.findTypedAttribute<Imf::V2iAttribute>(askedName)) {
        sum_.askedFirstSample = asked->value().x;
        sum_.askedLastSample = asked->value().y;
        if (sum_.askedFirstSample < 1 || sum_.askedFirstSample > sum_.firstSample ||
            sum_.askedLastSample < sum_.lastSample) {
            notOurs(file, "its asked sample range " + std::to_string(sum_.askedFirstSample) + "-" +
                              std::to_string(sum_.askedLastSample) + " does not hold its samples " +
                              std::to_string(sum_.firstSample) + "-" + std::to_string(sum_.lastSample));
        }
    }
    if (const auto* version = header.findTypedAttribute<Imf::StringAttribute>(versionName)) {
        sum_.version = version->value();
    }
}

// The pixels of file, whose header is header, as float planes of sum's shape:
// one file's pixels, whatever type they are stored as.
void readPixels(const std::filesystem::path& file, const SumHeader& header, std::vector<float>& rgb,
                std::vector<std::vector<float>>& layers)
{
    SumFile opened(file);
    const SumHeader& now = opened.sum();
    if (now.width != header.width || now.height != header.height || now.layers != header.layers ||
        now.exactSumChannels != header.exactSumChannels) {
        throw ImageFileError(file.string() + " changed while it was read");
    }
    try {
        Imf::InputFile& in = opened.input();
        const Imath::Box2i window = in.header().dataWindow();
        const std::size_t pixels = static_cast<std::size_t>(header.width) * static_cast<std::size_t>(header.height);
        rgb.assign(pixels * 3, 0.0f);
        layers.assign(header.layers.size(), std::vector<float>(pixels, 0.0f));
        Imf::FrameBuffer frame;
        for (int c = 0; c < 3; ++c) {
            frame.insert(sumChannel(pictureChannels[c], header.exactSumChannels),
                         floatSlice(rgb.data() + c, 3, header.width, window));
        }
        for (std::size_t i = 0; i < layers.size(); ++i) {
            frame.insert(sumChannel(header.layers[i], header.exactSumChannels),
                         floatSlice(layers[i].data(), 1, header.width, window));
        }
        in.setFrameBuffer(frame);
        in.readPixels(window.min.y, window.max.y);
    } catch (const std::exception& error) {
        throw ImageFileError("cannot read " + file.string() + ": " + error.what());
    }
}

} // namespace

SumHeader readSumHeader(const std::filesystem::path& file) { return SumFile(file).sum(); }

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
    sum.askedFirstSample = header.askedFirstSample;
    sum.askedLastSample = header.askedLastSample;
    return sum;
}

} // namespace still
