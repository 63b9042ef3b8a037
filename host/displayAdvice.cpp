/*
 * Off Windows, when a run fails because the platform layer found no display, points the user to
 * rezuro-still instead.
 */
#include "host/displayAdvice.h"

#ifndef _WIN32
#include <platformErrors.h>

#include <cstdio>
#endif

void adviseWhenNoDisplay()
{
#ifndef _WIN32
    if (platformReported(PlatformFailure::noDisplay))
        fprintf(stderr, "rezuro: without a display, rezuro-still renders the picture to a file, for example "
                        "`rezuro-still --out rezuro.png` (scripts/run.sh does that by itself).\n");
#endif
}
