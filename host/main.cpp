#include "host/displayAdvice.h"
#include "host/runLoop.h"

// No command line, environment or files are read.
int main()
{
    const int exitCode = rezuroMain();
    adviseWhenNoDisplay();
    return exitCode;
}
