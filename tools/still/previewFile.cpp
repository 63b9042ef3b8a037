/*
 * Writes a render's preview from the current sum, denoising only when the plan asks and the sum
 * carries feature channels; the denoiser is built at first need and kept.
 */
#include "tools/still/previewFile.h"

#include "tools/still/denoisedPicture.h"
#include "tools/still/featureChannels.h"
#include "tools/still/renderPlan.h"
#include "tools/still/resultFiles.h"

namespace still {

void PreviewWriter::write(const SumImage& sum)
{
    if (plan_.denoise && hasFeatureChannels(sum)) {
        if (!denoiser_) {
            denoiser_.emplace();
        }
        writeResult(*plan_.previewFile, denoisedPicture(sum, featureLayersOf(sum), *denoiser_), plan_.pngBits);
    } else {
        writeResult(*plan_.previewFile, sum, plan_.pngBits);
    }
}

} // namespace still
