#include "gpu/glFunctionLookup.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Names already reported as missing, so that each is reported once although
// it is looked up at every call. The pipeline uses fifteen names.
const int maxReported = 32;
const char* reportedNames[maxReported];
int reportedCount = 0;

MissingGlFunctionHandler missingHandler = reportMissingGlFunctionAndQuit;

bool alreadyReported(const char* name)
{
    for (int i = 0; i < reportedCount; i++)
        if (std::strcmp(reportedNames[i], name) == 0)
            return true;
    return false;
}

} // namespace

void reportMissingGlFunctionAndQuit(const char* name)
{
    if (alreadyReported(name))
        return;
    if (reportedCount < maxReported)
        reportedNames[reportedCount++] = name;
    printf("missing OpenGL entry point: %s\n", name);
    fflush(stdout);
    // End through the normal shut-down: the run loop finishes its iteration
    // and closes the window.
    PostQuitMessage(0);
}

void setMissingGlFunctionHandler(MissingGlFunctionHandler handler)
{
    missingHandler = handler != nullptr ? handler : reportMissingGlFunctionAndQuit;
}

PROC lookUpGlFunction(const char* name)
{
    const PROC address = wglGetProcAddress(name);
    const std::intptr_t value = reinterpret_cast<std::intptr_t>(address);
    if (value == 0 || value == 1 || value == 2 || value == 3 || value == -1) {
        missingHandler(name);
        return nullptr;
    }
    return address;
}
