/*
 * Writes 8- or 16-bit RGB pictures to PNG files through libpng, and reads a PNG's size, bit depth
 * and text chunks without its pixels. writeRgb checks the keywords and the pixel count, points
 * rows into the caller's samples, opens the file with stdio and hands everything to
 * writeWithLibpng. The libpng calls sit in separate frames because libpng reports errors by
 * longjmp. onPngError copies libpng's message into an ErrorText. The Sink keeps errno from a
 * failed write, so the system's reason replaces libpng's, and every failure reaches the caller as
 * an ImageFileError.
 */
#include "tools/still/imageFiles/pngFile.h"

#include "tools/still/imageFiles/sumImage.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

namespace still {
namespace {

// A plain buffer with nothing to destroy, so it survives the longjmp. Messages longer than 255
// characters are truncated by snprintf.
struct ErrorText {
    char text[256] = "";
};

// Where libpng's bytes go: the stream, and the system's error when a write
// fails (libpng itself says only "Write Error").
struct Sink {
    std::FILE* stream = nullptr;
    int error = 0;
};

// Keeps libpng's message and jumps back to the setjmp in writeWithLibpng or readHeaderWithLibpng;
// it does not return.
void onPngError(png_structp png, png_const_charp message)
{
    auto* error = static_cast<ErrorText*>(png_get_error_ptr(png));
    std::snprintf(error->text, sizeof error->text, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped; only errors stop a read or a write.
void onPngWarning(png_structp, png_const_charp) {}

void writeToSink(png_structp png, png_bytep data, png_size_t length)
{
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    // errno is cleared first, so a failure that sets no errno reports EIO rather than a stale
    // value.
    errno = 0;
    if (std::fwrite(data, 1, length, sink->stream) != length) {
        sink->error = errno != 0 ? errno : EIO;
        png_error(png, "Write Error");
    }
}

void flushSink(png_structp png)
{
    auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
    errno = 0;
    if (std::fflush(sink->stream) != 0) {
        sink->error = errno != 0 ? errno : EIO;
        png_error(png, "Write Error");
    }
}

// libpng reports errors by longjmp, so nothing in this frame may need a
// destructor; the caller owns the rows and the sink. Returns an empty string
// when the picture is written, otherwise libpng's reason.
std::string writeWithLibpng(Sink& sink, int width, int height, int bitDepth, png_bytepp rows, png_textp text,
                            int textCount)
{
    ErrorText error;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, onPngError, onPngWarning);
    if (png == nullptr) {
        return "libpng could not start";
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return "libpng could not start";
    }
    // setjmp returns nonzero when onPngError jumps back; the structs are freed and libpng's
    // message is returned. A failed write in writeToSink or flushSink also lands here, and
    // writeRgb then replaces the message with sink.error.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return error.text;
    }
    png_set_write_fn(png, &sink, writeToSink, flushSink);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bitDepth,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (textCount > 0) {
        png_set_text(png, info, text, textCount);
    }
    png_write_info(png, info);
    // The rows hold 16-bit samples in the machine's order. The first byte of the value 1 is 1 only
    // on a little-endian machine, and only then does libpng swap the bytes.
    if (bitDepth == 16) {
        // PNG stores 16-bit samples most significant byte first.
        const std::uint16_t one = 1;
        std::uint8_t first = 0;
        std::memcpy(&first, &one, 1);
        if (first == 1) {
            png_set_swap(png);
        }
    }
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return {};
}

template <typename Sample>
void writeRgb(const std::filesystem::path& file, int width, int height, std::span<const Sample> rgb,
              std::span<const PngText> text)
{
    // The chunks point into the caller's strings, which stay alive through writeWithLibpng.
    std::vector<png_text> chunks(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Keywords are checked before the file is opened, so a bad keyword leaves the file
        // untouched.
        if (text[i].key.empty() || text[i].key.size() > 79) {
            throw cannotWrite(file.string(), "a PNG text keyword has 1 to 79 characters");
        }
        chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
        // libpng copies the strings; its interface is not const.
        chunks[i].key = const_cast<char*>(text[i].key.c_str());
        chunks[i].text = const_cast<char*>(text[i].text.c_str());
        chunks[i].text_length = text[i].text.size();
    }
    const std::size_t rowSamples = static_cast<std::size_t>(width) * 3;
    // A width of 4 and a height of 2 need 4 * 3 * 2 = 24 samples.
    if (width < 1 || height < 1 || rgb.size() != rowSamples * static_cast<std::size_t>(height)) {
        throw cannotWrite(file.string(), "the picture's size does not match its pixels");
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        // libpng reads the rows only; its interface is not const.
        rows[static_cast<std::size_t>(y)] =
            reinterpret_cast<png_bytep>(const_cast<Sample*>(rgb.data() + rowSamples * static_cast<std::size_t>(y)));
    }
    errno = 0;
    Sink sink;
    // Opening with "wb" empties any existing file, so a failure from here on can leave a partial
    // or empty file.
    sink.stream = std::fopen(file.string().c_str(), "wb");
    if (sink.stream == nullptr) {
        throw cannotWrite(file.string(), std::strerror(errno));
    }
    // The bit depth comes from the sample type: 8 for uint8_t, 16 for uint16_t.
    std::string reason = writeWithLibpng(sink, width, height, static_cast<int>(sizeof(Sample) * 8), rows.data(),
                                         chunks.data(), static_cast<int>(chunks.size()));
    // The system's reason from a failed write replaces libpng's "Write Error".
    if (sink.error != 0) {
        reason = std::strerror(sink.error);
    }
    // What stdio still holds reaches the file here, and may not fit.
    errno = 0;
    // The stream is flushed and closed even after a failure, so it is always released. Of the
    // reasons, the earliest is kept: libpng's or the write's, then the flush's, then the close's.
    const bool flushed = std::fflush(sink.stream) == 0 && !std::ferror(sink.stream);
    // errno is taken at once, before fclose can change it.
    const int flushError = errno != 0 ? errno : EIO;
    errno = 0;
    const bool closed = std::fclose(sink.stream) == 0;
    const int closeError = errno != 0 ? errno : EIO;
    if (reason.empty() && !flushed) {
        reason = std::strerror(flushError);
    }
    if (reason.empty() && !closed) {
        reason = std::strerror(closeError);
    }
    if (!reason.empty()) {
        throw cannotWrite(file.string(), reason);
    }
}

// Reads the header and the chunks before the pixels into header. As above,
// nothing in this frame may need a destructor; returns libpng's reason on
// failure, else an empty string.
std::string readHeaderWithLibpng(std::FILE* stream, PngHeader& header)
{
    ErrorText error;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, onPngError, onPngWarning);
    if (png == nullptr) {
        return "libpng could not start";
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return "libpng could not start";
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return error.text;
    }
    png_init_io(png, stream);
    png_read_info(png, info);
    header.width = static_cast<int>(png_get_image_width(png, info));
    header.height = static_cast<int>(png_get_image_height(png, info));
    header.bits = png_get_bit_depth(png, info);
    png_textp text = nullptr;
    // png_get_text gives libpng's own array. Each key and text is copied into strings, the text by
    // its stored length, before the structs are destroyed below.
    const int count = png_get_text(png, info, &text, nullptr);
    for (int i = 0; i < count; ++i) {
        header.text.push_back({text[i].key, std::string(text[i].text, text[i].text_length)});
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return {};
}

} // namespace

void writePng(const std::filesystem::path& file, int width, int height, std::span<const std::uint8_t> rgb,
              std::span<const PngText> text)
{
    writeRgb(file, width, height, rgb, text);
}

void writePng(const std::filesystem::path& file, int width, int height, std::span<const std::uint16_t> rgb,
              std::span<const PngText> text)
{
    writeRgb(file, width, height, rgb, text);
}

PngHeader readPngHeader(const std::filesystem::path& file)
{
    std::error_code status;
    // A directory or other non-regular file is refused before opening, with the filesystem's error
    // when it could not be examined.
    if (!std::filesystem::is_regular_file(file, status)) {
        throw ImageFileError("cannot read " + file.string() + ": " +
                             (status ? status.message() : std::string("it is not a regular file")));
    }
    errno = 0;
    std::FILE* stream = std::fopen(file.string().c_str(), "rb");
    if (stream == nullptr) {
        throw ImageFileError("cannot read " + file.string() + ": " + std::strerror(errno));
    }
    PngHeader header;
    const std::string reason = readHeaderWithLibpng(stream, header);
    // The stream is closed whether or not libpng failed.
    std::fclose(stream);
    if (!reason.empty()) {
        throw ImageFileError(file.string() + " is not a PNG picture: " + reason);
    }
    return header;
}

} // namespace still
