#!/usr/bin/env bash
# CI stage: the farm on a real Slurm. Builds the Debian package and the farm
# test's compare-sums here, then in a pristine minimal Debian 12 root (made with
# mmdebstrap from this machine's apt sources) installs the package, clones the
# commit under test and runs, as root:
#   scripts/slurm-one-node.sh run tests/farm/slurm-cases.sh
# which installs munge and slurm-wlm, starts a one-node cluster in private PID
# and mount namespaces (so nothing it starts outlives it) and runs the README's
# Slurm recipe, a requeued part, and a cancelled and a failed part.
# Needs root. Exits non-zero on any failure; a root that cannot be built is a
# failure, never a skip.
# Usage: .ci/slurm.sh
# Environment:
#   REZURO_CI_WORK       where the root goes (default: a new folder in /var/tmp)
#   REZURO_CI_KEEP=1     keep the root afterwards (default: removed on success)
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
commit=$(git -C "$repo" rev-parse HEAD)
suite=bookworm

fail() { echo "FAIL: slurm: $*" >&2; exit 1; }
step() { echo "--- slurm: $* ($(date -u +%H:%M:%S))"; }

[[ $(id -u) -eq 0 ]] || fail "needs root (mmdebstrap, chroot, namespaces and mounts)"

# --- what is tested, built here ------------------------------------------------
step "the Debian package (build-slurm/) and compare-sums (build/)"
cd "$repo"
scripts/build.sh compare-sums
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
cmake -S . -B build-slurm -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_COMPILE_WARNING_AS_ERROR=ON \
    -DBUILD_TESTING=OFF "${launcher[@]}" >/dev/null
cmake --build build-slurm -j "$(nproc)"
rm -f build-slurm/rezuro_*.deb
(cd build-slurm && cpack -G DEB >/dev/null) || fail "cpack -G DEB failed"
deb=$(find build-slurm -maxdepth 1 -name 'rezuro_*.deb' -print -quit)
[[ -n "$deb" ]] || fail "cpack made no rezuro_*.deb"

if ! command -v mmdebstrap >/dev/null; then
    step "installing mmdebstrap"
    apt-get -o DPkg::Lock::Timeout=600 update -qq
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends \
        mmdebstrap >/dev/null || fail "could not install mmdebstrap"
fi
sources=()
[[ -s /etc/apt/sources.list ]] && sources+=(/etc/apt/sources.list)
for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [[ -s "$f" ]] && sources+=("$f")
done
((${#sources[@]})) || fail "this machine has no apt sources to take the mirror from"

work=${REZURO_CI_WORK:-$(mktemp -d /var/tmp/rezuro-ci-slurm.XXXXXX)}
mkdir -p "$work"
root=$work/root

# --- mounts, undone on every way out ---------------------------------------------
mounted=()
mount_root() {
    # The root is a mount point of its own, so that unshare can make its
    # mounts private inside the chroot.
    mount --bind "$root" "$root" && mounted+=("$root") || fail "could not bind $root"
    mount -t proc proc "$root/proc" && mounted+=("$root/proc") || fail "could not mount /proc in $root"
    # slurmd looks at /sys/fs/cgroup even with proctrack/linuxproc.
    mount --rbind /sys "$root/sys" && mounted+=("$root/sys") || fail "could not mount /sys in $root"
    mount --make-rslave "$root/sys"
    mount --rbind /dev "$root/dev" && mounted+=("$root/dev") || fail "could not mount /dev in $root"
    mount --make-rslave "$root/dev"
    cp -L /etc/resolv.conf "$root/etc/resolv.conf"
}
unmount_all() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount -R "${mounted[i]}" 2>/dev/null || umount -R -l "${mounted[i]}" 2>/dev/null || true
    done
    mounted=()
}
cleanup() {
    local rc=$?
    trap - EXIT INT TERM
    unmount_all
    if findmnt -rn -o TARGET | grep -q "^$work/"; then
        echo "slurm: something is still mounted under $work; left in place" >&2
    elif [[ "${REZURO_CI_KEEP:-0}" == 1 || $rc -ne 0 ]]; then
        echo "slurm: root kept in $work (remove with: rm -rf --one-file-system $work)"
    else
        rm -rf --one-file-system "$work"
    fi
    exit $rc
}
trap cleanup EXIT
trap 'echo "FAIL: slurm: interrupted" >&2; exit 130' INT TERM

in_root() {
    chroot "$root" /usr/bin/env -i HOME=/root USER=root LANG=C.UTF-8 TERM=dumb CI="${CI:-true}" \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        bash -c "$1"
}

# --- the root ------------------------------------------------------------------
build_root() {
    rm -rf --one-file-system "$root" && mkdir -p "$root"
    timeout 1200 mmdebstrap --variant=minbase --quiet "$suite" "$root" "${sources[@]}" >"$work/mmdebstrap.log" 2>&1
}
step "building a minimal Debian 12 root from ${sources[*]}"
if ! build_root; then
    tail -n 20 "$work/mmdebstrap.log" >&2
    echo "slurm: mmdebstrap failed; trying once more in 30 s" >&2
    sleep 30
    build_root || { tail -n 20 "$work/mmdebstrap.log" >&2
        fail "could not build a Debian 12 root twice (log: $work/mmdebstrap.log)"; }
fi
# A minimal root has no /etc/hosts; the cluster talks to itself by name.
printf '127.0.0.1 localhost %s\n' "$(hostname -s)" >"$root/etc/hosts"
# Packages installed in the root start no daemons outside the test's namespaces.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"
git clone --quiet --no-local "$repo" "$root/root/rezuro"
git -C "$root/root/rezuro" checkout --quiet --detach "$commit"
git -C "$root/root/rezuro" remote remove origin
cp "$deb" "$root/root/"
install -m 0755 build/tests/farm/compare-sums "$root/usr/local/bin/compare-sums"
mount_root

# The package and what it recommends (the software OpenGL driver, the faces),
# without the recommendations' own recommendations: quicker, and all the
# farm needs.
recommends=$(dpkg-deb --field "$deb" Recommends | tr ',|' '\n\n' | sed 's/^ *//; s/[ (].*//' | sort -u | tr '\n' ' ')
step "apt-get install ./$(basename "$deb") $recommends"
in_root "cd /root && apt-get -o DPkg::Lock::Timeout=600 update -qq && \
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends \
    ./$(basename "$deb") $recommends >/dev/null" || fail "the package does not install in a fresh root"

step "scripts/slurm-one-node.sh run tests/farm/slurm-cases.sh"
in_root 'cd /root/rezuro && scripts/slurm-one-node.sh run tests/farm/slurm-cases.sh' ||
    fail "the farm cases failed on Slurm"
