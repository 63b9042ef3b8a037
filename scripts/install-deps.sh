#!/usr/bin/env bash
# Installs the Debian packages that building, testing and packaging rezuro
# need on a minimal Debian 12, skipping those already present. Packages are
# installed without their recommendations, so what the tests rely on from a
# recommendation is named here too (xauth for xvfb-run, the core X fonts that
# SDL's own message box draws with on a bare Xvfb, the font faces the tests
# draw), and clang with its libFuzzer runtime for the fuzz target. Runs apt as root, through sudo when not root.
# Usage: scripts/install-deps.sh [--windows] [--benchmarks] [--packaging]
#   (--windows adds MinGW-w64 and Wine, --benchmarks OpenCV for comparisons
#   and gnuplot for the denoiser's quality curve,
#   --packaging lintian to check the Debian package)
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    libsdl2-dev libx11-dev libxfixes-dev libgl-dev libgl1-mesa-dri libfreetype-dev libfontconfig-dev
    libgtest-dev libgmock-dev libbenchmark-dev libpng-dev libopenexr-dev nlohmann-json3-dev
    glslang-tools xvfb xauth xfonts-base xdotool x11-utils x11-apps imagemagick parallel
    fonts-crosextra-carlito fonts-dejavu-core fonts-dejavu-extra
    dpkg-dev file help2man git
    clang libclang-rt-14-dev
)
for option in "$@"; do
    case "$option" in
        --windows) packages+=(g++-mingw-w64-x86-64-posix wine wine64) ;;
        --benchmarks) packages+=(libopencv-imgproc-dev gnuplot-nox) ;;
        --packaging) packages+=(lintian) ;;
        -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
        *) echo "install-deps: unknown option $option" >&2; exit 2 ;;
    esac
done

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo=""
if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
# Another apt run (an unattended upgrade, a second build) holds dpkg's lock for
# a while: wait for it rather than fail.
lock=(-o DPkg::Lock::Timeout=600)
$sudo apt-get "${lock[@]}" update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
