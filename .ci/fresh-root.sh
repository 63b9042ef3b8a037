#!/usr/bin/env bash
# CI stage: the README's promise on a fresh machine. Builds a pristine minimal
# Debian 12 root with mmdebstrap from this machine's own apt sources (the roots
# are .ci/debian-root.sh's), clones the commit under test into it as a user
# would, and runs there, as root:
#   1. the README's test command, exactly as written (scripts/test.sh);
#   2. the README's main command with no display (it renders rezuro.png);
#   3. the README's packaging commands, exactly as written (a Release build in
#      build-release/ and cpack -G DEB), then lintian on the package, which
#      fails the stage on any error; then, in a second untouched copy of the
#      root, apt-get install of that package alone, the installed programs'
#      --version, manual pages and completion, and a tiny still from the
#      installed rezuro-still.
# Needs root (mmdebstrap, chroot, mounts). Exits non-zero on any failure; a root
# that cannot be built is a failure, never a skip.
# Usage: .ci/fresh-root.sh
# Environment:
#   REZURO_CI_WORK       where the roots go (default: a new folder in /var/tmp)
#   REZURO_CI_KEEP=1     keep the roots afterwards (default: removed on success)
#   REZURO_SIZE, REZURO_SAMPLES   the main command's still (default 64x36, 2)
set -euo pipefail

stage="fresh root"
# shellcheck source=debian-root.sh source-path=SCRIPTDIR
source "$(dirname "${BASH_SOURCE[0]}")/debian-root.sh"

[[ $(id -u) -eq 0 ]] || fail "needs root (mmdebstrap, chroot and mounts)"
debian_root_work rezuro-ci
root=$work/root           # where the user's commands run
package_root=$work/clean  # untouched copy: the package alone goes in here

debian_root_build "$root"
cp -a "$root" "$package_root"
clone_commit_into "$root"
mount_into "$root"

# --- the README's commands -----------------------------------------------------
step "scripts/test.sh"
in_root "$root" 'cd /root/rezuro && scripts/test.sh' || fail "scripts/test.sh failed in the fresh root"

step "scripts/run.sh without a display"
size=${REZURO_SIZE:-64x36}
samples=${REZURO_SAMPLES:-2}
in_root "$root" "cd /root/rezuro && rm -f rezuro.png && REZURO_SIZE=$size REZURO_SAMPLES=$samples scripts/run.sh" \
    || fail "scripts/run.sh failed in the fresh root"
[[ -s "$root/root/rezuro/rezuro.png" ]] || fail "scripts/run.sh wrote no rezuro.png"
echo "PASS: fresh root: scripts/run.sh rendered rezuro.png ($(stat -c %s "$root/root/rezuro/rezuro.png") bytes)"

# --- the package ---------------------------------------------------------------
# The README's own lines; the stage fails if they are no longer in it.
readme_package=(
    'cmake -S . -B build-release -DBUILD_TESTING=OFF && cmake --build build-release'
    '(cd build-release && cpack -G DEB)'
)
for line in "${readme_package[@]}"; do
    grep -qF -- "    $line" "$repo/README.md" || fail "the README no longer says: $line"
done
step "the README's packaging commands"
# Both cores for the build, as Ninja would take by itself.
in_root "$root" "cd /root/rezuro && export CMAKE_BUILD_PARALLEL_LEVEL=\$(nproc) && \
    { ${readme_package[0]}; } >/root/build-release.log 2>&1 && ${readme_package[1]}" \
    || { tail -n 30 "$root/root/build-release.log" >&2; fail "the README's packaging commands failed"; }
deb=$(find "$root/root/rezuro/build-release" -maxdepth 1 -name 'rezuro_*.deb' -print -quit)
[[ -n "$deb" ]] || fail "cpack made no rezuro_*.deb"
dpkg-deb --field "$deb" Package Version Maintainer Depends

step "lintian $(basename "$deb")"
in_root "$root" 'cd /root/rezuro && scripts/install-deps.sh --packaging >/dev/null' || fail "could not install lintian"
in_root "$root" "lintian --fail-on error --display-info /root/rezuro/build-release/$(basename "$deb") 2>&1 | grep -v '^running with root privileges'; exit \${PIPESTATUS[0]}" \
    || fail "lintian reports errors in the package"
echo "PASS: fresh root: lintian reports no error"

cp "$deb" "$package_root/root/"
unmount_all
mount_into "$package_root"
step "apt-get install ./$(basename "$deb") in an untouched root"
in_root "$package_root" "cd /root && apt-get -o DPkg::Lock::Timeout=600 update -qq && \
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq ./$(basename "$deb") >/dev/null" \
    || fail "the package does not install in a fresh root"
in_root "$package_root" 'rezuro --version && rezuro-still --version && rezuro --help >/dev/null &&
    test -s /usr/share/man/man1/rezuro.1.gz && test -s /usr/share/man/man1/rezuro-still.1.gz &&
    test -s /usr/share/bash-completion/completions/rezuro-still &&
    test -s /usr/share/doc/rezuro/copyright && test -s /usr/share/doc/rezuro/changelog.gz' \
    || fail "the installed programs' version, help, manual pages, completion or documents are missing"
in_root "$package_root" 'cd /tmp && rezuro-still --size 32x18 --samples 1 --out x.png && test -s x.png' \
    || fail "the installed rezuro-still did not render"
echo "PASS: fresh root: the package installs alone and its rezuro-still renders"
