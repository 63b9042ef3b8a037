#!/usr/bin/env bash
# The denoiser's quality at 320x180: raw 16/32/64/128/256/512 samples and
# denoised 4/8/16/32/64 against a reference of 2048 samples, PSNR of the 8-bit
# picture (whole, and the lettering and label) and the time each took; the
# feature layers' cost against a sample's; then the denoiser's cost at
# 1920x1080.
# Usage: scripts/benchmark-denoise.sh [--reference REF.exr] [--pictures DIR] [benchmark options]
# Without --reference the reference is rendered once (about an hour on two
# cores with Mesa's software OpenGL) and kept in
# ${XDG_CACHE_HOME:-~/.cache}/rezuro/. The benchmark's own samples start at
# number 2049, so they share no noise with that reference.
# With --pictures DIR it also writes the pictures compared, crops of the
# filter's weak places at 16 samples (smoke, lettering, box: raw 16, denoised
# 16, raw 256, reference), the sums with their layers, quality.tsv and, with
# gnuplot (scripts/install-deps.sh --benchmarks), quality.png: PSNR against
# render time, raw and denoised, whole and region.
set -euo pipefail
cd "$(dirname "$0")/.."

reference=""
pictures=""
args=()
while [[ $# -gt 0 ]]; do
    case "$1" in
        # Before anything is built or rendered: the reference alone is an hour.
        -h | --help)
            sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'
            echo "Benchmark options: build/tools/denoiseBenchmark/rezuro-denoise-benchmark --help"
            exit 0 ;;
        --reference | --pictures)
            [[ $# -ge 2 ]] || { echo "benchmark-denoise: $1 needs a value" >&2; exit 2; }
            if [[ "$1" == --reference ]]; then
                reference="$2"
            else
                pictures="$2"
                args+=("$1" "$2")
            fi
            shift 2 ;;
        *) args+=("$1"); shift ;;
    esac
done
scripts/build.sh rezuro-still rezuro-denoise-benchmark > /dev/null

# No display is needed: SDL's offscreen driver gives the GL context.
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}

if [[ -z "$reference" ]]; then
    cache="${XDG_CACHE_HOME:-$HOME/.cache}/rezuro"
    reference="$cache/ref-320x180-2048.exr"
    if [[ ! -f "$reference" ]]; then
        mkdir -p "$cache"
        echo "Rendering the reference once into $reference (samples 1-2048)"
        build/tools/still/rezuro-still --size 320x180 --samples 2048 --out "$reference"
    fi
fi

build/tools/denoiseBenchmark/rezuro-denoise-benchmark --reference "$reference" "${args[@]}"

if [[ -n "$pictures" && -f "$pictures/quality.tsv" ]]; then
    if command -v gnuplot > /dev/null; then
        scripts/plot-denoise-quality.sh "$pictures/quality.tsv" "$pictures/quality.png"
        echo "Wrote $pictures/quality.png"
    else
        echo "No gnuplot: $pictures/quality.png not drawn (scripts/install-deps.sh --benchmarks installs it)"
    fi
fi
