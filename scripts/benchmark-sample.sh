#!/usr/bin/env bash
# What one sample costs, before and after each exact speed-up of the path
# tracer, in one run on this machine: start-up by phase, paths per second at
# 384x216 and the time of one 1920x1080 sample (rezuro-sample-benchmark), then
# the distance transform beside the plain line-by-line one and OpenCV's
# (scripts/benchmark-transform.sh). Runs headless; builds what it runs.
# Usage: scripts/benchmark-sample.sh [rezuro-sample-benchmark options]
#   e.g. --rounds 5 --samples 8, or --no-full-size for a quick look
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -f build/CMakeCache.txt ]] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j 2 --target rezuro-sample-benchmark > /dev/null
export SDL_VIDEODRIVER=offscreen MESA_GL_VERSION_OVERRIDE=4.6COMPAT MESA_GLSL_VERSION_OVERRIDE=460
export MESA_SHADER_CACHE_DISABLE=true
echo "Load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
build/tools/sampleBenchmark/rezuro-sample-benchmark "$@"
echo
scripts/benchmark-transform.sh 3
