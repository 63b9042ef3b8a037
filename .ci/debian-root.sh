# shellcheck shell=bash
# The pristine Debian 12 roots CI's stages run in, sourced by .ci/fresh-root.sh
# and .ci/slurm.sh. It owns: mmdebstrap (installed when missing), this
# machine's own apt sources as the mirror, the work folder the roots go in,
# building a minimal root (retried once), a user's clone of the commit under
# test, the mounts a chroot needs and their undoing on every way out, what
# becomes of the work folder at the end, and running commands inside a root.
#
# A stage sets `stage` (its name in messages, e.g. stage="fresh root") and
# `set -euo pipefail`, then sources this file, which sets
#   repo, commit   the checkout and the commit under test
#   suite          the Debian release the roots are made of
# and provides
#   fail <message>, step <message>   the stage's FAIL: and --- lines
#   debian_root_work <name>          checks for mmdebstrap and the apt sources,
#                                    makes `work` (REZURO_CI_WORK, or a new
#                                    /var/tmp/<name>.XXXXXX) and sets the exit
#                                    trap: every mount undone, then the folder
#                                    removed on success, kept on failure or
#                                    with REZURO_CI_KEEP=1, and left alone while
#                                    anything under it is still mounted
#   debian_root_build <root>         a minimal root at <root> (an empty folder
#                                    or one to replace), log in $work
#   clone_commit_into <root>         the commit under test in <root>/root/rezuro
#   mount_into [--self-bind] <root>  /proc, /sys, /dev and resolv.conf; with
#                                    --self-bind the root is first bound onto
#                                    itself, so it is a mount point of its own
#   unmount_all                      undoes every mount made so far
#   in_root <root> <command>         a shell command in the root, with the
#                                    clean environment of a login that has no
#                                    display

: "${stage:?the stage sets its name before sourcing .ci/debian-root.sh}"
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
commit=$(git -C "$repo" rev-parse HEAD)
suite=bookworm

fail() { echo "FAIL: $stage: $*" >&2; exit 1; }
step() { echo "--- $stage: $* ($(date -u +%H:%M:%S))"; }

# --- the work folder and its end -----------------------------------------------
sources=()
work=
mounted=()

debian_root_work() { # <name>
    if ! command -v mmdebstrap >/dev/null; then
        step "installing mmdebstrap"
        apt-get -o DPkg::Lock::Timeout=600 update -qq
        DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends \
            mmdebstrap >/dev/null || fail "could not install mmdebstrap"
    fi

    # The mirrors are this machine's own: every apt source file it reads.
    local f
    [[ -s /etc/apt/sources.list ]] && sources+=(/etc/apt/sources.list)
    for f in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
        [[ -s "$f" ]] && sources+=("$f")
    done
    ((${#sources[@]})) || fail "this machine has no apt sources to take the mirror from"

    work=${REZURO_CI_WORK:-$(mktemp -d "/var/tmp/$1.XXXXXX")}
    mkdir -p "$work"
    trap debian_root_cleanup EXIT
    trap 'echo "FAIL: $stage: interrupted" >&2; exit 130' INT TERM
}

still_mounted() { findmnt -rn -o TARGET | grep -q "^$work/"; }

debian_root_cleanup() {
    local rc=$?
    trap - EXIT INT TERM
    unmount_all
    if still_mounted; then
        echo "$stage: something is still mounted under $work; left in place" >&2
    elif [[ "${REZURO_CI_KEEP:-0}" == 1 || $rc -ne 0 ]]; then
        echo "$stage: work folder kept in $work (remove with: rm -rf --one-file-system $work)"
    else
        rm -rf --one-file-system "$work"
    fi
    exit $rc
}

# --- the root ------------------------------------------------------------------
mmdebstrap_into() { # <root> <log>
    rm -rf --one-file-system "$1" && mkdir -p "$1"
    timeout 1200 mmdebstrap --variant=minbase --quiet "$suite" "$1" "${sources[@]}" >"$2" 2>&1
}
debian_root_build() { # <root>
    local root=$1 log=$work/mmdebstrap.log
    step "building a minimal Debian 12 root from ${sources[*]}"
    if ! mmdebstrap_into "$root" "$log"; then
        tail -n 20 "$log" >&2
        echo "$stage: mmdebstrap failed; trying once more in 30 s" >&2
        sleep 30
        mmdebstrap_into "$root" "$log" || { tail -n 20 "$log" >&2
            fail "could not build a Debian 12 root twice (is the mirror in ${sources[*]} reachable? log: $log)"; }
    fi
}

# A user's clone of the commit under test (the root has no git yet; its clone
# is made from outside, with no link back to this checkout).
clone_commit_into() { # <root>
    git clone --quiet --no-local "$repo" "$1/root/rezuro"
    git -C "$1/root/rezuro" checkout --quiet --detach "$commit"
    git -C "$1/root/rezuro" remote remove origin
}

# --- mounts, undone on every way out -------------------------------------------
mount_into() { # [--self-bind] <root>
    local self=0
    [[ $1 == --self-bind ]] && { self=1; shift; }
    local r=$1
    if ((self)); then
        mount --bind "$r" "$r" || fail "could not bind $r"
        mounted+=("$r")
    fi
    mount -t proc proc "$r/proc" || fail "could not mount /proc in $r"
    mounted+=("$r/proc")
    mount --rbind /sys "$r/sys" || fail "could not mount /sys in $r"
    mounted+=("$r/sys")
    mount --make-rslave "$r/sys"
    mount --rbind /dev "$r/dev" || fail "could not mount /dev in $r"
    mounted+=("$r/dev")
    mount --make-rslave "$r/dev"
    # Name resolution for apt inside the root.
    cp -L /etc/resolv.conf "$r/etc/resolv.conf"
}

unmount_all() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount -R "${mounted[i]}" 2>/dev/null || umount -R -l "${mounted[i]}" 2>/dev/null || true
    done
    mounted=()
}

in_root() { # <root> <command>
    chroot "$1" /usr/bin/env -i HOME=/root USER=root LANG=C.UTF-8 TERM=dumb CI="${CI:-true}" \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        bash -c "$2"
}
