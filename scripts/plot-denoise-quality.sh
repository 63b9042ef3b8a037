#!/usr/bin/env bash
# Draws the denoiser's quality curve from the benchmark's quality.tsv (kind,
# samples, seconds, PSNR whole, PSNR region per line): PSNR against render
# time on a log scale, raw and denoised, whole picture and region, each point
# labelled with its samples.
# Usage: scripts/plot-denoise-quality.sh quality.tsv quality.png
set -euo pipefail
data="$1"
out="$2"
gnuplot <<GNUPLOT
set terminal pngcairo size 900,560 font "DejaVu Sans,11" noenhanced
set output "$out"
set title "PSNR against the reference, 320x180, two CPU cores (Mesa llvmpipe)"
set xlabel "render time in seconds (paths, plus layers and filter when denoised)"
set ylabel "PSNR (dB)"
set logscale x 2
set grid
set key bottom right
set style line 1 lc rgb "#1f77b4" lw 2 pt 7
set style line 2 lc rgb "#1f77b4" lw 2 pt 5 dt 2
set style line 3 lc rgb "#d62728" lw 2 pt 7
set style line 4 lc rgb "#d62728" lw 2 pt 5 dt 2
plot "< grep '^raw' $data" using 3:4 with linespoints ls 1 title "raw, whole picture", \
     "" using 3:5 with linespoints ls 2 title "raw, lettering and label", \
     "" using 3:4:(sprintf("%d", \$2)) with labels offset 0,-1 notitle, \
     "< grep '^denoised' $data" using 3:4 with linespoints ls 3 title "denoised, whole picture", \
     "" using 3:5 with linespoints ls 4 title "denoised, lettering and label", \
     "" using 3:4:(sprintf("%d", \$2)) with labels offset 0,1 notitle
GNUPLOT
