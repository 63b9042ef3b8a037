// The tool's results by file name: .png for the average as shown, .exr for the
// sum that merge can add to. Every file is written all-or-nothing.
#pragma once

#include "tools/still/imageFiles/sumImage.h"

#include <filesystem>
#include <optional>

namespace still {

enum class FileKind { png, exr };

// What a file name holds, from its extension (case does not matter).
std::optional<FileKind> fileKindOf(const std::filesystem::path& file);

// pngBits: 8 or 16 bits a channel for a .png. Throws an error naming the file,
// with the target unchanged.
void writeResult(const std::filesystem::path& file, const SumImage& image, int pngBits = 8);

// Where a run writing a .png keeps its sum until the picture is done:
// FILE.partial.exr beside FILE.png.
std::filesystem::path partialSumFileFor(const std::filesystem::path& png);

// Where a run writing an .exr shows its picture so far (--preview):
// FILE.preview.png beside FILE.exr.
std::filesystem::path previewFileFor(const std::filesystem::path& exr);

} // namespace still
