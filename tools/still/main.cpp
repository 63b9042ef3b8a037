// rezuro-still: the picture as a file, without a display.
#include "offscreen/glFailures.h"
#include "tools/still/commands.h"
#include "version/version.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    // A GL function the driver lacks is an error this program reports.
    offscreen::failOnMissingGlFunctions();
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // --version wins wherever it stands, as with --help, and opens nothing.
    if (std::find(args.begin(), args.end(), "--version") != args.end()) {
        std::printf("%s\n", rezuro::versionLine("rezuro-still").c_str());
        return 0;
    }
    return still::runStill(args);
}
