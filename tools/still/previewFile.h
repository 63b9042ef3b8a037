// The picture so far while a render runs (--preview): the sum's picture as a
// PNG, denoised when the render is, written like every other file (all or
// nothing), at whole samples only.
#pragma once

#include "tools/still/imageFiles/sumImage.h"

namespace still {

struct RenderPlan;

// Writes sum's picture into plan.previewFile. Needs the render's GL context
// when plan.denoise. Throws an error naming the file, which is then as it was.
void writePreview(const RenderPlan& plan, const SumImage& sum);

} // namespace still
