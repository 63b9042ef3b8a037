#!/usr/bin/env bash
# Makes the README's pictures of the denoiser, in docs/denoise/, from the
# 320x180 pictures that `scripts/benchmark-denoise.sh --pictures DIR` writes
# (raw-16.png, raw-256.png, denoised-16.png, reference.png, quality.png):
#   raw256-denoised16-reference.png   those three side by side;
#   weakest-lettering.png, weakest-smoke.png, weakest-box.png
#       where the filter is weakest: raw 16, denoised 16, raw 256 and the
#       reference side by side, cut out and enlarged twice without smoothing;
#   quality.png   the quality curve, PSNR against render time.
# The PNGs carry no time stamp, so the same pictures make the same files.
# Usage: scripts/docs-denoise-pictures.sh DIR
set -euo pipefail
cd "$(dirname "$0")/.."
from=${1:?usage: scripts/docs-denoise-pictures.sh DIR (written by benchmark-denoise.sh --pictures DIR)}
to=docs/denoise
command -v convert >/dev/null || { echo "needs ImageMagick's convert (scripts/install-deps.sh installs it)" >&2; exit 1; }
for picture in raw-16 raw-256 denoised-16 reference quality; do
    [[ -f "$from/$picture.png" ]] || { echo "no $from/$picture.png" >&2; exit 1; }
done
size=$(identify -format '%wx%h' "$from/reference.png")
[[ $size == 320x180 ]] || { echo "the crops are placed for 320x180 pictures, not $size" >&2; exit 1; }

mkdir -p "$to"
# Same pixels, same bytes: no time stamps or other metadata.
write=(-strip -define png:exclude-chunks=date,time)
convert "$from/raw-256.png" "$from/denoised-16.png" "$from/reference.png" +append "${write[@]}" \
    "$to/raw256-denoised16-reference.png"
convert "$from/quality.png" "${write[@]}" "$to/quality.png"

# name WIDTHxHEIGHT+X+Y, in the 320x180 picture
crops=(
    "lettering 96x48+8+26"
    "smoke 96x48+76+62"
    "box 96x48+216+104"
)
for crop in "${crops[@]}"; do
    read -r name area <<<"$crop"
    convert "$from/raw-16.png" "$from/denoised-16.png" "$from/raw-256.png" "$from/reference.png" \
        -crop "$area" +repage +append -scale 200% "${write[@]}" "$to/weakest-$name.png"
done
du -ch "$to"/*.png | tail -n 1 | sed "s|total|in $to|"
