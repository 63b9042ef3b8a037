#!/usr/bin/env bash
# The lettering's distance transform beside OpenCV's exact Euclidean transform
# on one thread (when OpenCV is installed: scripts/install-deps.sh --benchmarks)
# and beside the plain line-by-line transform, on the painted lettering.
# CPU time is the figure to read on a shared machine. Builds what it runs.
# Usage: scripts/benchmark-transform.sh [repetitions]   (default 5)
set -euo pipefail
cd "$(dirname "$0")/.."
repetitions=${1:-5}
[[ -f build/CMakeCache.txt ]] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build build -j 2 --target rezuro-texture-benchmark > /dev/null
exec build/tools/textureBenchmark/rezuro-texture-benchmark --benchmark_filter='istance|ineByLine' \
    --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true
