// The path tracer's text without its main, for the probe harness and the
// source tests, which add a main of their own.
#pragma once

extern const char pathTracerLibrarySource[];
