// The picture so far while a render runs (--preview): the sum's picture as a
// PNG, denoised when the render is, written like every other file (all or
// nothing), at whole samples only.
#pragma once

#include "tools/denoise/denoiser.h"
#include "tools/still/imageFiles/sumImage.h"

#include <optional>

namespace still {

struct RenderPlan;

// Writes the previews of one render. Lives inside the render's GL context
// when plan.denoise: its denoiser is made once, at the first preview.
class PreviewWriter {
public:
    explicit PreviewWriter(const RenderPlan& plan) : plan_(plan) {}

    // Writes sum's picture into plan.previewFile. Throws an error naming the
    // file, which is then as it was.
    void write(const SumImage& sum);

private:
    const RenderPlan& plan_;
    std::optional<denoise::Denoiser> denoiser_;
};

} // namespace still
