// The files a render reads and writes, as its plan names them: checked before
// any GL work so that a long render is not spent for nothing, the checkpoint
// written while it runs, the results written at its end. Each file is written
// all-or-nothing (resultFiles).
#pragma once

#include "tools/still/renderEvents.h"
#include "tools/still/renderPlan.h"

#include <filesystem>
#include <span>
#include <vector>

namespace still {

// Makes the texture folder; fails as writing would for every file the plan
// names. Writes no file.
void checkRenderFilesWritable(const RenderPlan& plan);

// The sum so far into the plan's checkpoint file.
void writeCheckpoint(const RenderPlan& plan, const SumImage& sum);

// Writes the result from the outcome's sum, showing `denoised` (the
// denoised mean, red, green, blue per pixel) instead of its mean when given,
// and the plan's raw PNG beside it; keeps the partial sum beside a PNG when
// the run was stopped (for --resume; written first) or removes it when the
// run is over. The files written, the result first, none when there is no
// --out or no complete sample.
std::vector<std::filesystem::path> writeRenderResults(const RenderPlan& plan, const RenderOutcome& outcome,
                                                      std::span<const float> denoised = {});

} // namespace still
