// The tool's results by file name: .png for the average as shown, .exr for the
// average with the sum that merge can add to. Every file is written
// all-or-nothing.
#pragma once

#include "tools/still/imageFiles/pngFile.h"
#include "tools/still/imageFiles/sumImage.h"

#include <filesystem>
#include <optional>
#include <span>

namespace still {

enum class FileKind { png, exr };

// What a file name holds, from its extension (case does not matter).
std::optional<FileKind> fileKindOf(const std::filesystem::path& file);

// pngBits: 8 or 16 bits a channel for a .png. denoised: the denoised mean
// (red, green, blue per pixel, top row first) to show instead of the sum's
// mean, empty for none; an .exr keeps the mean beside it. pngText: a .png's
// text chunks. Throws an error naming the file, with the target unchanged.
void writeResult(const std::filesystem::path& file, const SumImage& image, int pngBits = 8,
                 std::span<const float> denoised = {}, std::span<const PngText> pngText = {});

// Where a run writing a .png keeps its sum until the picture is done:
// FILE.partial.exr beside FILE.png.
std::filesystem::path partialSumFileFor(const std::filesystem::path& png);

// Where a run writing an .exr shows its picture so far (--preview):
// FILE.preview.png beside FILE.exr.
std::filesystem::path previewFileFor(const std::filesystem::path& exr);

} // namespace still
