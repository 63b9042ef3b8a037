// rezuro-still: the picture as a file, without a display.
#include "offscreen/glFailures.h"
#include "tools/still/commands.h"

#include <string_view>
#include <vector>

int main(int argc, char** argv)
{
    // A GL function the driver lacks is an error this program reports.
    offscreen::failOnMissingGlFunctions();
    const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return still::runStill(args);
}
