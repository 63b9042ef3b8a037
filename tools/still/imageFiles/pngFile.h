// PNG pictures through libpng: RGB, zlib-compressed, 8 or 16 bits a channel.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace still {

// rgb: width * height pixels of red, green, blue, the top row first. Writes
// file in place (callers wanting all-or-nothing write a temporary file).
// Throws ImageFileError naming the file, with the system's reason (a full
// disk, the file-size limit) as its reason(), not just libpng's "Write Error".
void writePng(const std::filesystem::path& file, int width, int height, std::span<const std::uint8_t> rgb);
void writePng(const std::filesystem::path& file, int width, int height, std::span<const std::uint16_t> rgb);

} // namespace still
