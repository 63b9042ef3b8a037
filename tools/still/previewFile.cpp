#include "tools/still/previewFile.h"

#include "tools/still/denoisedPicture.h"
#include "tools/still/featureChannels.h"
#include "tools/still/renderPlan.h"
#include "tools/still/resultFiles.h"

#include <vector>

namespace still {

void PreviewWriter::write(const SumImage& sum)
{
    // Marked as a preview, so that --continue never takes it for the
    // finished picture.
    const std::vector<PngText> text = previewText(plan_, sum);
    if (plan_.denoise && hasFeatureChannels(sum)) {
        if (!denoiser_) {
            denoiser_.emplace();
        }
        writeResult(*plan_.previewFile, denoisedPicture(sum, featureLayersOf(sum), *denoiser_), plan_.pngBits, {},
                    text);
    } else {
        writeResult(*plan_.previewFile, sum, plan_.pngBits, {}, text);
    }
}

} // namespace still
