#!/usr/bin/env bash
# CI stage: the whole tree built with AddressSanitizer and
# UndefinedBehaviorSanitizer, and every test run on it except the end-to-end
# ones (they time the real program over full 1920 x 1080 frames) and the Wine
# checks. Any report fails its test: UBSan and ASan errors end the process at
# once, and leak detection stays on. The leaks that are by design (objects the
# program keeps until it ends) or belong to the GL driver and the system
# libraries are listed, each with its reason, in .ci/sanitizers/lsan.supp.
# Then the fuzz target for the sum files users hand to merge and --resume
# (fuzz/) runs for a bounded time from the seeds in tests/still/fuzzSeeds,
# built with clang's libFuzzer and the same sanitizers: a crash, a leak, a
# single allocation past 128 MB or more than 1.5 GB resident fails the stage,
# and the input that did it is kept in the fuzz build folder.
# Usage: .ci/sanitizers.sh [build dir]      (default: <repo>/build-sanitize)
# Extra ctest arguments: CTEST_ARGS, e.g. CTEST_ARGS="-R Label"
# The fuzzing time: FUZZ_SECONDS (default 90; 0 leaves the fuzz target out)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build-sanitize}
flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# The instrumentation misleads GCC's flow analysis: with it, GCC 12 reports
# uninitialised members inside <regex> and <functional>. Warnings are the other
# builds' business (they make them errors); here they are neither errors nor
# shown for that one false kind.
flags+=" -Wno-maybe-uninitialized"

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" >/dev/null
cmake --build "$build" -j 2

# Stacks are taken with the fast unwinder: the slow one deadlocks in libgcc's
# unwinder when LLVM (llvmpipe's shader compiler) registers its frames.
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1
export LSAN_OPTIONS=suppressions=$root/.ci/sanitizers/lsan.supp:print_suppressions=0
# Every shader is compiled afresh: Mesa's on-disk shader cache, shared by two
# sanitized processes at once, has made a build of the path tracer fail.
export MESA_SHADER_CACHE_DISABLE=true
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export CI=${CI:-true}
cd "$build"
# shellcheck disable=SC2086 # CTEST_ARGS is a list of arguments
ctest --output-on-failure --timeout 900 -j 2 -LE 'e2e|wine' ${CTEST_ARGS:-}

fuzzSeconds=${FUZZ_SECONDS:-90}
if [[ "$fuzzSeconds" -gt 0 ]]; then
    fuzzBuild=$build-fuzz
    fuzzFlags="-fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all -fno-omit-frame-pointer"
    CC=clang CXX=clang++ cmake -S "$root" -B "$fuzzBuild" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DREZURO_FUZZ=ON -DBUILD_TESTING=OFF -DCMAKE_C_FLAGS="$fuzzFlags" -DCMAKE_CXX_FLAGS="$fuzzFlags" \
        -DCMAKE_EXE_LINKER_FLAGS="$fuzzFlags" >/dev/null
    cmake --build "$fuzzBuild" --target sumFileFuzzer
    # New inputs go to a scratch folder, never into the seeds.
    corpus=$(mktemp -d)
    trap 'rm -rf "$corpus"' EXIT
    "$fuzzBuild/fuzz/sumFileFuzzer" -max_total_time="$fuzzSeconds" -rss_limit_mb=1536 -malloc_limit_mb=128 \
        -max_len=16384 -timeout=30 -dict="$root/fuzz/sumFile.dict" -artifact_prefix="$fuzzBuild/" \
        -print_final_stats=1 "$corpus" "$root/tests/still/fuzzSeeds"
fi
