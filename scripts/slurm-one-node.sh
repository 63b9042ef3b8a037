#!/usr/bin/env bash
# A one-node Slurm cluster on this machine, for trying and testing the farm
# scripts: munged, slurmctld and slurmd from Debian's munge and slurm-wlm
# packages (installed when missing), each with its own configuration, key,
# socket, state and logs in one folder, so the machine's own /etc/slurm and
# /etc/munge are left alone. Needs root.
# Usage:
#   scripts/slurm-one-node.sh start     start the cluster, print the SLURM_CONF to export
#   scripts/slurm-one-node.sh stop      stop it (by its own pid files)
#   scripts/slurm-one-node.sh status    sinfo and squeue, or "not running"
#   scripts/slurm-one-node.sh run CMD...
#       start a cluster in private PID and mount namespaces, run CMD there with
#       SLURM_CONF set, stop it; nothing outlives CMD. Exits with CMD's status.
# Environment:
#   REZURO_SLURM_DIR    the cluster's folder (default /var/tmp/rezuro-slurm;
#                       run uses a new folder of its own and removes it)
#   REZURO_SLURM_PORT   slurmctld's port, slurmd's is the next (default 16817)
#   REZURO_SLURM_CPUS   CPUs the node offers (default: nproc)
set -euo pipefail

self=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/$(basename "${BASH_SOURCE[0]}")
dir=${REZURO_SLURM_DIR:-/var/tmp/rezuro-slurm}
port=${REZURO_SLURM_PORT:-16817}
cpus=${REZURO_SLURM_CPUS:-$(nproc)}
host=$(hostname -s)

fail() { echo "slurm-one-node: $*" >&2; exit 1; }
say() { echo "slurm-one-node: $*"; }

install_packages() {
    local missing=() p
    for p in munge slurm-wlm; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    ((${#missing[@]})) || return 0
    say "installing ${missing[*]}"
    apt-get -o DPkg::Lock::Timeout=600 update -qq
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null || fail "could not install ${missing[*]}"
}

write_config() {
    mkdir -p "$dir"/{munge,state,spool,log}
    chmod 0755 "$dir" "$dir/munge"
    if [[ ! -s "$dir/munge/munge.key" ]]; then
        mungekey --create --keyfile="$dir/munge/munge.key" || fail "mungekey could not make a key"
    fi
    chmod 0600 "$dir/munge/munge.key"
    cat >"$dir/slurm.conf" <<EOF
# A one-node cluster written by scripts/slurm-one-node.sh.
ClusterName=rezuro
SlurmctldHost=$host(127.0.0.1)
SlurmUser=root
SlurmdUser=root
SlurmctldPort=$port
SlurmdPort=$((port + 1))
AuthType=auth/munge
AuthInfo=socket=$dir/munge/munge.socket
CredType=cred/munge
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
MpiDefault=none
SchedulerType=sched/backfill
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
AccountingStorageType=accounting_storage/none
JobAcctGatherType=jobacct_gather/none
JobCompType=jobcomp/none
ReturnToService=2
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
NodeName=$host NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=ci Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF
}

# alive <pid file>: the process it names is running.
alive() { [[ -s "$1" ]] && kill -0 "$(cat "$1")" 2>/dev/null; }

show_logs() {
    local f
    for f in "$dir"/log/*.log; do
        [[ -s "$f" ]] && { echo "--- $f (last lines)"; tail -n 15 "$f"; }
    done >&2
}

start() {
    [[ $(id -u) -eq 0 ]] || fail "needs root"
    alive "$dir/slurmctld.pid" && fail "a cluster is already running from $dir (stop it first)"
    install_packages
    write_config
    export SLURM_CONF=$dir/slurm.conf

    munged --key-file="$dir/munge/munge.key" --socket="$dir/munge/munge.socket" \
        --pid-file="$dir/munge/munged.pid" --log-file="$dir/log/munged.log" \
        --seed-file="$dir/munge/munged.seed" --origin=127.0.0.1 || { show_logs; fail "munged did not start"; }
    munge -S "$dir/munge/munge.socket" -n | unmunge -S "$dir/munge/munge.socket" >/dev/null ||
        { show_logs; fail "munge does not answer on $dir/munge/munge.socket"; }

    # -c: no jobs from an earlier cluster in this folder.
    slurmctld -c -f "$SLURM_CONF" || { show_logs; fail "slurmctld did not start"; }
    slurmd -f "$SLURM_CONF" -N "$host" || { show_logs; fail "slurmd did not start"; }

    local i state=""
    for ((i = 0; i < 60; i++)); do
        state=$(sinfo -h -N -o %T 2>/dev/null || true)
        [[ "$state" == idle ]] && break
        sleep 0.5
    done
    [[ "$state" == idle ]] || { show_logs; fail "the node is not idle after 30 s (state: ${state:-none})"; }
    say "one node ($host, $cpus CPUs) is up; export SLURM_CONF=$SLURM_CONF"
}

stop() {
    export SLURM_CONF=$dir/slurm.conf
    local name pids=()
    for name in slurmd slurmctld munge/munged; do
        if alive "$dir/$name.pid"; then
            pids+=("$(cat "$dir/$name.pid")")
            kill -TERM "$(cat "$dir/$name.pid")" 2>/dev/null || true
        fi
    done
    local i p waiting
    for ((i = 0; i < 100; i++)); do
        waiting=0
        for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && waiting=1; done
        ((waiting)) || break
        sleep 0.1
    done
    for p in "${pids[@]}"; do kill -KILL "$p" 2>/dev/null || true; done
    ((${#pids[@]})) && say "stopped" || say "nothing was running from $dir"
}

status() {
    if alive "$dir/slurmctld.pid"; then
        export SLURM_CONF=$dir/slurm.conf
        sinfo
        squeue
    else
        echo "not running (from $dir)"
    fi
}

# Inside the namespaces made by run: PID 1 of its own namespace, so every
# process it leaves ends with it.
inside() {
    start >&2
    export SLURM_CONF=$dir/slurm.conf
    local rc=0
    "$@" || rc=$?
    ((rc == 0)) || show_logs
    stop >&2
    exit $rc
}

run() {
    (($#)) || fail "run wants a command"
    [[ $(id -u) -eq 0 ]] || fail "needs root"
    install_packages
    local own=0
    if [[ -z "${REZURO_SLURM_DIR:-}" ]]; then
        dir=$(mktemp -d /var/tmp/rezuro-slurm.XXXXXX)
        own=1
    fi
    local rc=0
    REZURO_SLURM_DIR=$dir unshare --pid --mount --fork --mount-proc --propagation private \
        "$self" __inside "$@" || rc=$?
    ((own)) && rm -rf --one-file-system "$dir"
    return $rc
}

case "${1:-}" in
    start) start ;;
    stop) stop ;;
    status) status ;;
    run) shift; run "$@" ;;
    __inside) shift; inside "$@" ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//' ;;
    *) echo "usage: $0 start|stop|status|run COMMAND..." >&2; exit 2 ;;
esac
