// The version constants, filled from the header generated at build time, and
// the line --version prints.
#include "version/version.h"

#include "buildVersion.h"

namespace rezuro {

const char projectVersion[] = REZURO_PROJECT_VERSION;
const char buildCommit[] = REZURO_BUILD_COMMIT;
const char buildCommitShort[] = REZURO_BUILD_COMMIT_SHORT;

std::string versionLine(const std::string& program)
{
    return program + " " + projectVersion + " (commit " + buildCommitShort + ")";
}

} // namespace rezuro
