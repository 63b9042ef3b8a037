#!/usr/bin/env bash
# What --preview costs a render. Renders with a preview after every sample
# and reads from the run's --stats file the seconds spent rendering and the
# seconds its previews took (each from the render loop's asking: the sum read
# back, the PNG made and written atomically), so that the share holds on a
# busy machine, where the wall clock of two separate runs says little. Then
# runs the same render without previews, in turns, and prints both rates.
# Prints what one preview costs against one sample. Both grow with the
# picture's pixels, so the share holds for any size: a preview every SECONDS
# slows a render by at most that share while SECONDS is no shorter than one
# sample (previews are written between samples only), and by less beyond.
#
# Usage: scripts/benchmark-preview.sh [--size WxH] [--samples N] [--runs R] [--denoise]
#                                     [--program PATH]
# Defaults: 640x360, 6 samples, 2 runs of each, the build's rezuro-still.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
size=640x360
samples=6
runs=2
denoise=""
program=$root/build/tools/still/rezuro-still
while [[ $# -gt 0 ]]; do
    case "$1" in
    --size) size=$2; shift 2 ;;
    --samples) samples=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --denoise) denoise=--denoise; shift ;;
    --program) program=$2; shift 2 ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "usage: $0 [--size WxH] [--samples N] [--runs R] [--denoise] [--program PATH]" >&2; exit 2 ;;
    esac
done
[[ -x "$program" ]] || { echo "no rezuro-still at $program (build it, or give --program)" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 is needed to read the stats files" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}

# Render seconds, samples/s, previews and their seconds of one run.
render() { # name, extra options...
    local name=$1
    shift
    "$program" --size "$size" --samples "$samples" --checkpoint 0 --quiet $denoise \
        --out "$work/$name.png" --stats "$work/$name.json" "$@" 2>/dev/null
    python3 -c 'import json,sys; s=json.load(open(sys.argv[1]))
print(s["elapsed"], s["samplesPerSecond"], s.get("previews", 0), s.get("previewSeconds", 0.0))' \
        "$work/$name.json"
}

echo "rezuro-still --size $size --samples $samples $denoise: $runs runs each, in turns"
shares=()
for ((i = 1; i <= runs; ++i)); do
    read -r t r n p < <(render plain)
    printf '  without previews:             %8.3f s  %8.4f samples/s\n' "$t" "$r"
    # A preview is due after every sample but the last.
    read -r t r n p < <(render seen --preview 0.001)
    printf '  a preview after each sample:  %8.3f s  %8.4f samples/s  %d previews took %.3f s\n' "$t" "$r" "$n" "$p"
    shares+=("$t:$n:$p")
done

python3 - "$samples" "${shares[@]}" <<'PY'
import statistics, sys
samples = int(sys.argv[1])
perPreview, perSample = [], []
for run in sys.argv[2:]:
    total, count, spent = run.split(":")
    total, count, spent = float(total), int(count), float(spent)
    perPreview.append(spent / count)
    perSample.append((total - spent) / samples)
preview, sample = statistics.median(perPreview), statistics.median(perSample)
print(f"one preview: {preview * 1000:.1f} ms; one sample: {sample:.3f} s ({preview / sample * 100:.1f} % of a sample)")
print(f"so --preview SECONDS slows this render by {preview / sample * 100:.1f} % while SECONDS is at most one "
      f"sample's time ({sample:.1f} s here), and by {preview:.3f} s / SECONDS for longer ones")
PY
