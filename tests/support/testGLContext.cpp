#include "testGLContext.h"

#include "offscreen/hiddenGlContext.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace {

// Not destroyed with the other statics at exit: a suite may keep its context
// to the end, and the platform's own records may be gone by then.
offscreen::HiddenGlContext* context = nullptr;

// The GPU suites skip where there is no GL context. In CI (CI=true) a machine
// without one is a broken set-up, not a reason to pass: the suite fails there.
bool skipsAreFailures()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

} // namespace

bool createTestGLContext(int width, int height)
{
    destroyTestGLContext();
    try {
        context = new offscreen::HiddenGlContext(width, height);
        return true;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "createTestGLContext: %s\n", error.what());
    }
    if (skipsAreFailures()) {
        std::fprintf(stderr, "createTestGLContext: no GL context with CI=true; failing instead of skipping\n");
        std::exit(1);
    }
    return false;
}

void destroyTestGLContext()
{
    delete context;
    context = nullptr;
}
