#!/usr/bin/env bash
# Installs what is missing, then configures and builds rezuro in build/, with
# the tests and the tools, warnings as errors. A build/ that someone else
# configured with another generator keeps it (CMake refuses to switch).
# Usage: scripts/build.sh [targets...]   (default: everything)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
generator=(-G Ninja)
[[ -f build/CMakeCache.txt ]] && generator=()
cmake -S . -B build "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    -DBUILD_TESTING=ON -DREZURO_TOOLS=ON > /dev/null
jobs=$(nproc 2>/dev/null || echo 2)
if [[ $# -gt 0 ]]; then
    cmake --build build -j "$jobs" --target "$@"
else
    cmake --build build -j "$jobs"
fi
