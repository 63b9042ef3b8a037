#!/usr/bin/env bash
# Cross-builds the image libraries of the Windows programs (zlib, libpng,
# Imath, OpenEXR) as static MinGW-w64 libraries from Debian's own sources,
# so the Windows .exe files use the same library code as the Linux build.
#
# The versions are those of the Linux development packages installed here
# (zlib1g-dev, libpng-dev, libimath-dev, libopenexr-dev); Debian's newest when
# one is not installed or its version is no longer served (the script says so).
# The sources come through `apt-get source`
# (signatures and checksums checked by apt) with a private apt configuration
# in the cache folder; its deb-src lines are derived from the machine's own
# apt sources, whose configuration stays untouched.
#
# The result is cached: a second run with the same versions and compiler does
# nothing and needs no network. The last line of the output is the prefix to
# hand to CMake (as CMAKE_FIND_ROOT_PATH).
#
# Each library's licence notices (its LICENSE or COPYING files and the Debian
# copyright file) are kept in the prefix's share/licenses/, for the zip.
#
# Usage: scripts/build-windows-deps.sh
# Environment: JOBS (default 2),
#              REZURO_WINDOWS_DEPS_CACHE (default ${XDG_CACHE_HOME:-~/.cache}/rezuro/windows-deps).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${JOBS:-2}
triple=x86_64-w64-mingw32
cache=${REZURO_WINDOWS_DEPS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/rezuro/windows-deps}
toolchain=$root/cmake/mingw-w64.cmake

fail() { echo "FAIL: windows libraries: $*" >&2; exit 1; }
say() { echo "windows libraries: $*" >&2; }

for t in cmake ninja ${triple}-gcc-posix ${triple}-ar dpkg-source apt-get; do
    command -v "$t" >/dev/null || fail "$t not found (scripts/install-deps.sh --windows installs it)"
done

# Debian source package and the Linux development package that pins its version.
sources=(zlib libpng1.6 imath openexr)
declare -A dev_package=([zlib]=zlib1g-dev [libpng1.6]=libpng-dev [imath]=libimath-dev [openexr]=libopenexr-dev)

# --- private apt configuration -------------------------------------------------
apt_dir=$cache/apt
apt_opts=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State::Lists=$apt_dir/lists"
    -o "Dir::Cache=$apt_dir/cache"
)
# apt drops to the _apt user for downloads, which cannot write to a private
# folder owned by root.
[[ $(id -u) -eq 0 ]] && apt_opts+=(-o APT::Sandbox::User=root)

# Writes deb-src entries for the release's own suites, taken from the
# machine's enabled apt sources (deb822 files and one-line lists).
write_apt_sources() {
    local codename
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [[ -n "$codename" ]] || fail "no VERSION_CODENAME in /etc/os-release"
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
    : >"$apt_dir/sources.list"
    local f
    for f in /etc/apt/sources.list.d/*.sources; do
        [[ -e "$f" ]] || continue
        # One stanza per paragraph; keep those that name the release's suites.
        awk -v codename="$codename" '
            function flush() {
                if (stanza != "" && keep && !disabled) print stanza "\n"
                stanza = ""; keep = 0; disabled = 0
            }
            /^[[:space:]]*$/ { flush(); next }
            /^#/ { next }
            {
                line = $0
                if (tolower($1) == "types:") line = "Types: deb-src"
                if (tolower($1) == "suites:" && $0 ~ ("[[:space:]]" codename "([-[:space:]]|$)")) keep = 1
                if (tolower($1) == "enabled:" && tolower($2) == "no") disabled = 1
                stanza = stanza (stanza == "" ? "" : "\n") line
            }
            END { flush() }' "$f" >"$apt_dir/sources.list.d/$(basename "$f")"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -e "$f" ]] || continue
        sed -nE "s/^[[:space:]]*deb([[:space:]].*[[:space:]]$codename([-[:space:]]|$).*)/deb-src\1/p" "$f" \
            >>"$apt_dir/sources.list"
    done
    grep -rqs deb-src "$apt_dir/sources.list" "$apt_dir/sources.list.d" \
        || fail "no Debian '$codename' entry in the machine's apt sources to derive deb-src lines from"
}

apt_ready=0
apt_update() {
    [[ $apt_ready -eq 1 ]] && return
    write_apt_sources
    say "updating the source package lists (private apt configuration in $apt_dir)"
    timeout 600 apt-get "${apt_opts[@]}" -qq update >"$apt_dir/update.log" 2>&1 \
        || { cat "$apt_dir/update.log" >&2; fail "apt-get update of the source lists"; }
    apt_ready=1
}

served_versions() {
    apt_update
    apt-cache "${apt_opts[@]}" showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -uV
}

# --- versions and the cache key -------------------------------------------------
declare -A version
for s in "${sources[@]}"; do
    v=$(dpkg-query -W -f='${source:Version}' "${dev_package[$s]}" 2>/dev/null || true)
    if [[ -z "$v" ]]; then
        v=$(served_versions "$s" | tail -n 1)
        [[ -n "$v" ]] || fail "Debian has no source package $s"
        say "${dev_package[$s]} is not installed; using Debian's newest $s $v"
    fi
    version[$s]=$v
done

compiler=$(${triple}-gcc-posix -dumpfullversion)
# A change to this recipe or to the toolchain file builds anew.
recipe=$(cat "${BASH_SOURCE[0]}" "$toolchain" | sha256sum | cut -c1-8)
key="$recipe-gcc$compiler"
for s in "${sources[@]}"; do key+="-${s}_${version[$s]}"; done
key=${key//[:~+]/_}
prefix=$cache/$key

if [[ -f "$prefix/.complete" ]]; then
    say "cached in $prefix"
    echo "$prefix"
    exit 0
fi

# --- fetch and build ---------------------------------------------------------------
# One build at a time per cache (they share the apt lists); a build that waited
# may find the libraries done by the other.
mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
if [[ -f "$prefix/.complete" ]]; then
    say "cached in $prefix"
    echo "$prefix"
    exit 0
fi
start=$SECONDS
work=$cache/work.$$
staging=$prefix.tmp.$$
# The work folder (sources, build logs) stays after a failure, for its logs.
trap 'rm -rf "$staging"' EXIT
mkdir -p "$work/build" "$staging"

# Unpacks a source package into $work/src/NAME and sets $src to it. Tries the
# version installed here first; a mirror may have dropped it (or not yet carry
# the newest), so then the served versions from the newest down, saying so.
fetch() {
    local s=$1 v log=$work/src/$1.log
    local wanted=${version[$1]}
    for v in "$wanted" $(served_versions "$s" | tac); do
        rm -rf "$work/src/$s" && mkdir -p "$work/src/$s"
        if (cd "$work/src/$s" && timeout 600 apt-get "${apt_opts[@]}" -qq source "$s=$v") >"$log" 2>&1; then
            [[ "$v" == "$wanted" ]] \
                || say "$s $wanted (as installed here) is not served; building $v (upgrade ${dev_package[$s]} to match)"
            version[$s]=$v
            src=$(find "$work/src/$s" -mindepth 1 -maxdepth 1 -type d -print -quit)
            return
        fi
    done
    cat "$log" >&2
    fail "apt-get source $s: no served version could be fetched"
}

# The licence notices of the source just fetched, into the prefix's
# share/licenses/NAME: the zip of the Windows programs, which link these
# libraries in, carries them.
keep_notices() { # name
    local to=$staging/share/licenses/$1 f
    mkdir -p "$to"
    for f in "$src"/LICENSE* "$src"/COPYING* "$src"/debian/copyright; do
        [[ -f "$f" ]] && cp "$f" "$to/"
    done
    [[ -n "$(ls -A "$to")" ]] || fail "no licence notice found in the $1 source"
}

cmake_build() { # name, source folder, CMake options...
    local name=$1 src=$2; shift 2
    local b=$work/build/$name
    cmake -S "$src" -B "$b" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_FIND_ROOT_PATH="$staging" \
        -DCMAKE_INSTALL_PREFIX="$staging" \
        -DCMAKE_BUILD_TYPE=Release \
        -DBUILD_SHARED_LIBS=OFF \
        -DBUILD_TESTING=OFF \
        -DFETCHCONTENT_FULLY_DISCONNECTED=ON \
        "$@" >"$b.log" 2>&1 || { tail -n 40 "$b.log" >&2; fail "configure $name (log: $b.log)"; }
    ninja -C "$b" -j "$jobs" install >>"$b.log" 2>&1 || { tail -n 40 "$b.log" >&2; fail "build $name (log: $b.log)"; }
}

step() { # name, function...
    local name=$1 t=$SECONDS; shift
    "$@"
    say "built $name ${version[$name]} in $((SECONDS - t)) s"
}

build_zlib() {
    local b=$work/build/zlib
    fetch zlib
    keep_notices zlib
    # zlib's build always adds a DLL; build and install only its static library.
    cmake -S "$src" -B "$b" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        >"$b.log" 2>&1 || { tail -n 40 "$b.log" >&2; fail "configure zlib (log: $b.log)"; }
    ninja -C "$b" -j "$jobs" zlibstatic >>"$b.log" 2>&1 || { tail -n 40 "$b.log" >&2; fail "build zlib (log: $b.log)"; }
    install -D -m 644 "$b/libzlibstatic.a" "$staging/lib/libz.a"
    install -D -m 644 -t "$staging/include" "$src/zlib.h" "$b/zconf.h"
}

build_libpng() {
    fetch libpng1.6
    keep_notices libpng
    cmake_build libpng "$src" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
        -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON
}

build_imath() {
    fetch imath
    keep_notices imath
    cmake_build imath "$src" -DPYTHON=OFF -DIMATH_INSTALL_PKG_CONFIG=OFF
}

build_openexr() {
    fetch openexr
    keep_notices openexr
    cmake_build openexr "$src" -DOPENEXR_BUILD_TOOLS=OFF -DOPENEXR_INSTALL_TOOLS=OFF \
        -DOPENEXR_INSTALL_EXAMPLES=OFF -DOPENEXR_INSTALL_PKG_CONFIG=OFF -DOPENEXR_FORCE_INTERNAL_IMATH=OFF \
        -DOPENEXR_ENABLE_THREADING=ON
}

say "building into $prefix"
apt_update
step zlib build_zlib
step libpng1.6 build_libpng
step imath build_imath
step openexr build_openexr

for s in "${sources[@]}"; do echo "$s ${version[$s]}"; done >"$staging/VERSIONS"
touch "$staging/.complete"
rm -rf "$work"
rm -rf "$prefix"
mv "$staging" "$prefix"
say "done in $((SECONDS - start)) s: $prefix"
echo "$prefix"
