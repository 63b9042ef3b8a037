// The GLSL of the feature layers and the denoiser, built in as text.
#pragma once

// The path tracer's functions with the feature layers' main.
extern const char featuresSource[];
extern const char denoisePrepareSource[];
extern const char denoiseFilterSource[];
extern const char denoiseFinishSource[];
