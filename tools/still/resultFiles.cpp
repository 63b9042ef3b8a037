/*
 * Maps a file name's extension to the kind of result it holds and writes a SumImage there. An .exr
 * gets the sum, plus any denoised buffer, with zip compression. A .png gets either the sum's mean
 * or, when a denoised buffer is given, that buffer wrapped as a one-sample sum. Every write goes
 * through writeFileAtomically with a callback that writes to the path it is handed.
 * partialSumFileFor and previewFileFor derive sibling names by replacing the last extension.
 */
#include "tools/still/resultFiles.h"

#include "tools/still/atomicFile.h"
#include "tools/still/imageFiles/exrFile.h"
#include "tools/still/imageFiles/pngFile.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace still {

std::optional<FileKind> fileKindOf(const std::filesystem::path& file)
{
    // A path with no file name part, such as one ending in a separator, has an empty filename and
    // an empty extension, so it is refused here.
    if (!file.has_stem() || file.filename() == file.extension()) {
        return std::nullopt;
    }
    std::string extension = file.extension().string();
    // Each char goes through unsigned char because std::tolower is undefined for negative values
    // other than EOF. For example, "Shot.PNG" becomes ".png" and is a png.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".png") {
        return FileKind::png;
    }
    if (extension == ".exr") {
        return FileKind::exr;
    }
    // Any other extension, or none (".png" alone is all stem), names no kind.
    return std::nullopt;
}

void writeResult(const std::filesystem::path& file, const SumImage& image, int pngBits,
                 std::span<const float> denoised, std::span<const PngText> pngText)
{
    const auto kind = fileKindOf(file);
    if (!kind) {
        throw ImageFileError("cannot write " + file.string() + ": only .png and .exr files are written");
    }
    if (*kind == FileKind::exr) {
        writeFileAtomically(file,
                            [&](const std::filesystem::path& to) { writeSumExr(to, image, ExrCompression::zip, denoised); });
        return;
    }
    // The denoised mean is shown as a sum of one sample.
    SumImage picture;
    // When a denoised buffer is given, sampleCount 1 makes its mean the buffer itself. The buffer
    // is taken to hold width*height*3 floats.
    if (!denoised.empty()) {
        picture.width = image.width;
        picture.height = image.height;
        picture.sampleCount = 1;
        picture.rgb.assign(denoised.begin(), denoised.end());
    }
    const SumImage& shown = denoised.empty() ? image : picture;
    // Only 16 selects 16-bit words; every other value, not just 8, takes the 8-bit branch.
    if (pngBits == 16) {
        const auto words = displayWords(shown);
        writeFileAtomically(file, [&](const std::filesystem::path& to) {
            writePng(to, shown.width, shown.height, std::span<const std::uint16_t>(words), pngText);
        });
    } else {
        const auto bytes = displayBytes(shown);
        writeFileAtomically(file, [&](const std::filesystem::path& to) {
            writePng(to, shown.width, shown.height, std::span<const std::uint8_t>(bytes), pngText);
        });
    }
}

std::filesystem::path partialSumFileFor(const std::filesystem::path& png)
{
    std::filesystem::path partial = png;
    // Only the last extension is replaced: "shot.png" becomes "shot.partial.exr", and "a.b.png"
    // becomes "a.b.partial.exr".
    partial.replace_extension(".partial.exr");
    return partial;
}

std::filesystem::path previewFileFor(const std::filesystem::path& exr)
{
    std::filesystem::path preview = exr;
    // For example, "shot.exr" becomes "shot.preview.png".
    preview.replace_extension(".preview.png");
    return preview;
}

} // namespace still
