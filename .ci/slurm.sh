#!/usr/bin/env bash
# CI stage: the farm on a real Slurm. Builds the Debian package and the farm
# test's compare-sums here, then in a pristine minimal Debian 12 root (made with
# mmdebstrap from this machine's apt sources by .ci/debian-root.sh) installs the
# package, clones the commit under test and runs, as root:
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

stage=slurm
# shellcheck source=debian-root.sh source-path=SCRIPTDIR
source "$(dirname "${BASH_SOURCE[0]}")/debian-root.sh"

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

debian_root_work rezuro-ci-slurm
root=$work/root
debian_root_build "$root"
# A minimal root has no /etc/hosts; the cluster talks to itself by name.
printf '127.0.0.1 localhost %s\n' "$(hostname -s)" >"$root/etc/hosts"
# Packages installed in the root start no daemons outside the test's namespaces.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod +x "$root/usr/sbin/policy-rc.d"
clone_commit_into "$root"
cp "$deb" "$root/root/"
install -m 0755 build/tests/farm/compare-sums "$root/usr/local/bin/compare-sums"
# The root is a mount point of its own, so that unshare can make its mounts
# private inside the chroot; slurmd looks at /sys/fs/cgroup even with
# proctrack/linuxproc.
mount_into --self-bind "$root"

# The package and what it recommends (the software OpenGL driver, the faces),
# without the recommendations' own recommendations: quicker, and all the
# farm needs.
recommends=$(dpkg-deb --field "$deb" Recommends | tr ',|' '\n\n' | sed 's/^ *//; s/[ (].*//' | sort -u | tr '\n' ' ')
step "apt-get install ./$(basename "$deb") $recommends"
in_root "$root" "cd /root && apt-get -o DPkg::Lock::Timeout=600 update -qq && \
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends \
    ./$(basename "$deb") $recommends >/dev/null" || fail "the package does not install in a fresh root"

step "scripts/slurm-one-node.sh run tests/farm/slurm-cases.sh"
in_root "$root" 'cd /root/rezuro && scripts/slurm-one-node.sh run tests/farm/slurm-cases.sh' ||
    fail "the farm cases failed on Slurm"
