// The hidden GL context of the tools, for tests that draw: one at a time,
// with the suites' policy when none can be made.
#pragma once

// Makes a hidden window whose client area is width x height and makes a GL
// context current on it. Returns false, with the reason on standard error,
// when that cannot be done; with CI=true in the environment it ends the process
// with exit code 1 instead, so that a suite cannot pass by skipping every test.
// Calling it again first destroys the previous one.
bool createTestGLContext(int width, int height);
// Releases the context and the window (safe to call when none exists).
void destroyTestGLContext();
