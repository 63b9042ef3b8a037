// PNG pictures through libpng: RGB, zlib-compressed, 8 or 16 bits a channel,
// with text (tEXt) chunks before the pixels that say what the picture is.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace still {

// One tEXt chunk: a keyword (1 to 79 Latin-1 characters) and its text.
struct PngText {
    std::string key;
    std::string text;
};

// rgb: width * height pixels of red, green, blue, the top row first. Writes
// file in place (callers wanting all-or-nothing write a temporary file).
// Throws ImageFileError naming the file, with the system's reason (a full
// disk, the file-size limit) as its reason(), not just libpng's "Write Error".
void writePng(const std::filesystem::path& file, int width, int height, std::span<const std::uint8_t> rgb,
              std::span<const PngText> text = {});
void writePng(const std::filesystem::path& file, int width, int height, std::span<const std::uint16_t> rgb,
              std::span<const PngText> text = {});

// What a PNG's header says, read without its pixels.
struct PngHeader {
    int width = 0;
    int height = 0;
    int bits = 0; // per channel
    std::vector<PngText> text; // the text chunks before the pixels
};

// Throws ImageFileError naming the file when it is not a PNG libpng reads.
PngHeader readPngHeader(const std::filesystem::path& file);

} // namespace still
