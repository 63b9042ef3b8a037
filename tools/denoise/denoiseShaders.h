// The GLSL of the feature layers and the denoiser, built in as text.
#pragma once

// The path tracer's functions with the feature layers' function and main.
extern const char featuresSource[];
// The feature layers' function alone, to follow the path tracer's library.
extern const char featuresFunctionSource[];
extern const char denoisePrepareSource[];
extern const char denoiseFilterSource[];
extern const char denoiseRefineSource[];
extern const char denoiseFinishSource[];
extern const char denoisePatchDifferencesSource[];
extern const char denoisePatchDistancesSource[];
extern const char denoisePatchMeansSource[];
