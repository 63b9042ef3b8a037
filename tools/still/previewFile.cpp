#include "tools/still/previewFile.h"

#include "tools/still/denoisedPicture.h"
#include "tools/still/featureChannels.h"
#include "tools/still/renderPlan.h"
#include "tools/still/resultFiles.h"

namespace still {

void writePreview(const RenderPlan& plan, const SumImage& sum)
{
    if (plan.denoise && hasFeatureChannels(sum)) {
        double seconds = 0.0;
        writeResult(*plan.previewFile, denoisedPicture(sum, featureLayersOf(sum), seconds), plan.pngBits);
    } else {
        writeResult(*plan.previewFile, sum, plan.pngBits);
    }
}

} // namespace still
