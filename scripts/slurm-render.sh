#!/usr/bin/env bash
# Renders one picture on a Slurm cluster: a job array of parts (sample ranges,
# each a requeueable task that continues its own part file and saves it often,
# so a pre-empted or requeued part loses no finished sample) and a merge job
# that waits for every part. With --wait it follows the jobs' states itself
# (sbatch --wait returns 0 even for a merge that Slurm cancelled because a part
# failed) and exits 0 only once the final picture is written.
set -euo pipefail

usage() {
    cat <<'EOF'
Usage: slurm-render.sh --size WxH --samples N --parts P --out FINAL.png|FINAL.exr [options]

Submits P parts of N samples in all as a Slurm job array, then the merge of
the parts into FINAL as a job that runs once every part has completed.

  --size WxH           picture size
  --samples N          samples per pixel, in all
  --parts P            number of parts (array tasks), at most N
  --out FILE           the final picture, .png or .exr
  --wait               wait for the jobs; exit 0 once FILE is written, 1 naming
                       the parts that failed otherwise
  --parts-dir DIR      where the parts, their logs and job scripts go
                       (default: FILE without its extension, then .parts)
  --gpus G             GPUs per part (--gres=gpu:G; default: none asked)
  --partition NAME     the partition of every job
  --time LIMIT         time limit of each part (sbatch --time)
  --checkpoint MIN     each part saves its sum this often (default 2 minutes)
  --still PROGRAM      the rezuro-still to run (default: the one on PATH)
  --job-name NAME      name of the jobs (default rezuro; parts NAME-part,
                       merge NAME-merge)
  --sbatch ARG         one more argument for every sbatch call (repeatable),
                       e.g. --sbatch=--account=render
  -h, --help           this text

Each part renders with --continue into DIR/part-K.exr: run the same command
again after a failure and finished parts end at once while stopped ones go on
from what they saved; nothing is written at FILE unless every part completed.
Do not run it twice at once for the same parts folder.
Exit status: 0 submitted (with --wait: FILE written), 1 a job failed or could
not be submitted, 2 wrong usage.
EOF
}

fail() { echo "slurm-render: $*" >&2; exit 1; }
usage_error() { echo "slurm-render: $*" >&2; echo "Try: slurm-render.sh --help" >&2; exit 2; }

size="" samples="" parts="" out="" wait=0 dir="" gpus="" partition="" time_limit=""
checkpoint=2 still=rezuro-still name=rezuro extra=()
while (($#)); do
    arg=$1
    value=""
    if [[ "$arg" == --*=* ]]; then
        value=${arg#*=}
        arg=${arg%%=*}
    fi
    case "$arg" in
        -h | --help) usage; exit 0 ;;
        --wait) wait=1; shift; continue ;;
        --size | --samples | --parts | --out | --parts-dir | --gpus | --partition | --time | --checkpoint | \
            --still | --job-name | --sbatch)
            if [[ "$1" != *=* ]]; then
                (($# >= 2)) || usage_error "$arg needs a value"
                value=$2
                shift
            fi
            shift ;;
        *) usage_error "unknown option \"$1\"" ;;
    esac
    case "$arg" in
        --size) size=$value ;;
        --samples) samples=$value ;;
        --parts) parts=$value ;;
        --out) out=$value ;;
        --parts-dir) dir=$value ;;
        --gpus) gpus=$value ;;
        --partition) partition=$value ;;
        --time) time_limit=$value ;;
        --checkpoint) checkpoint=$value ;;
        --still) still=$value ;;
        --job-name) name=$value ;;
        --sbatch) extra+=("$value") ;;
    esac
done

whole='^[1-9][0-9]{0,8}$'
[[ -n "$size" && -n "$samples" && -n "$parts" && -n "$out" ]] || usage_error "--size, --samples, --parts and --out are needed"
[[ "$size" =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]] || usage_error "--size wants WIDTHxHEIGHT, not \"$size\""
[[ "$samples" =~ $whole ]] || usage_error "--samples wants a whole number above 0, not \"$samples\""
[[ "$parts" =~ $whole ]] || usage_error "--parts wants a whole number above 0, not \"$parts\""
((parts <= samples)) || usage_error "--parts $parts is more than the $samples samples"
[[ "$out" == *.png || "$out" == *.exr ]] || usage_error "--out wants a file name ending in .png or .exr, not \"$out\""
[[ -z "$gpus" || "$gpus" =~ $whole ]] || usage_error "--gpus wants a whole number above 0, not \"$gpus\""
[[ "$checkpoint" =~ ^[0-9]+([.][0-9]+)?$ ]] || usage_error "--checkpoint wants minutes, not \"$checkpoint\""

for tool in sbatch scontrol scancel; do
    command -v "$tool" >/dev/null || fail "$tool is not on PATH (is this a Slurm login node?)"
done
program=$(command -v "$still") || fail "no program \"$still\" (give its path with --still)"
[[ "$program" == /* ]] || program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")

out=$(realpath -m -- "$out")
[[ -d "$(dirname "$out")" ]] || fail "the folder of $out does not exist"
dir=$(realpath -m -- "${dir:-${out%.*}.parts}")
mkdir -p "$dir" || fail "cannot make the parts folder $dir"
# The folder remembers which render its parts belong to: a run with other
# figures would find parts it cannot continue.
render="size $size, samples $samples, parts $parts"
if [[ -s "$dir/render.txt" && "$(cat "$dir/render.txt")" != "$render" ]]; then
    usage_error "$dir holds the parts of another render ($(cat "$dir/render.txt")); give another --parts-dir or remove it"
fi
echo "$render" >"$dir/render.txt"

# The parts' sample ranges: part K (from 0) draws samples K*N/P+1 to (K+1)*N/P.
part_file() { echo "$dir/part-$1.exr"; }

# The job scripts are written into the parts folder, where they can be read.
{
    echo '#!/bin/bash'
    echo "# One part (array task) of the $parts parts of a $size picture of $samples samples, written by slurm-render.sh."
    echo "# exec: the part is the job's only process, so a requeue's SIGTERM reaches it once."
    echo 'task=$SLURM_ARRAY_TASK_ID'
    echo "first=\$(( task * $samples / $parts + 1 ))"
    echo "last=\$(( (task + 1) * $samples / $parts ))"
    printf 'exec %q --size %q --first-sample "$first" --samples $((last - first + 1)) \\\n' "$program" "$size"
    printf '    --continue --checkpoint %q --out %q/part-"$task".exr\n' "$checkpoint" "$dir"
} >"$dir/part.sh"
{
    echo '#!/bin/bash'
    echo "# The merge of the $parts parts, written by slurm-render.sh."
    printf 'exec %q merge' "$program"
    for ((k = 0; k < parts; k++)); do printf ' %q' "$(part_file $k)"; done
    printf ' --out %q\n' "$out"
} >"$dir/merge.sh"
chmod +x "$dir/part.sh" "$dir/merge.sh"

common=("${extra[@]}")
[[ -n "$partition" ]] && common+=(--partition="$partition")
part_options=(--job-name="$name-part" --array=0-$((parts - 1)) --requeue --open-mode=append
    --output="$dir/part-%a.log")
[[ -n "$gpus" ]] && part_options+=(--gres=gpu:"$gpus")
[[ -n "$time_limit" ]] && part_options+=(--time="$time_limit")

submitted=$(sbatch --parsable "${common[@]}" "${part_options[@]}" "$dir/part.sh") ||
    fail "sbatch refused the parts"
part_job=${submitted%%;*}
# --kill-on-invalid-dep: a failed part cancels the merge rather than leaving
# it pending for ever.
if ! submitted=$(sbatch --parsable "${common[@]}" --job-name="$name-merge" --dependency=afterok:"$part_job" \
    --kill-on-invalid-dep=yes --output="$dir/merge.log" "$dir/merge.sh"); then
    scancel "$part_job" || true
    fail "sbatch refused the merge; the parts (job $part_job) are cancelled and keep what they rendered"
fi
merge_job=${submitted%%;*}
echo "parts: job $part_job (tasks 0-$((parts - 1)), logs $dir/part-K.log); merge: job $merge_job into $out"
((wait)) || exit 0

# --- waiting: the jobs' states as the controller reports them --------------------
declare -A part_state part_exit
field() { # <record> <name>: the value of Name=value in a one-line scontrol record
    local re="(^| )$2=([^ ]*)"
    if [[ "$1" =~ $re ]]; then echo "${BASH_REMATCH[2]}"; fi
}
# Expands an ArrayTaskId such as 3, 2-5, 1,4-6 or 2-9%2 into its numbers.
task_numbers() {
    local item list=${1%%\%*}
    for item in ${list//,/ }; do
        if [[ "$item" == *-* ]]; then seq "${item%-*}" "${item#*-}"; else echo "$item"; fi
    done
}
read_parts() {
    local records line task state code
    records=$(scontrol -o show job "$part_job" 2>/dev/null) || return 0
    while IFS= read -r line; do
        task=$(field "$line" ArrayTaskId)
        state=$(field "$line" JobState)
        code=$(field "$line" ExitCode)
        [[ -n "$task" && -n "$state" ]] || continue
        for task in $(task_numbers "$task"); do
            part_state[$task]=$state
            part_exit[$task]=$code
        done
    done <<<"$records"
}
# The merge's state, "STATE EXITCODE REASON", or nothing when the controller
# no longer knows the job.
read_merge() {
    local record
    record=$(scontrol -o show job "$merge_job" 2>/dev/null) || {
        # Purged from the controller: accounting, where there is one.
        sacct -n -X -P -j "$merge_job" -o State,ExitCode 2>/dev/null | head -n 1 | tr '|' ' '
        return 0
    }
    echo "$(field "$record" JobState) $(field "$record" ExitCode) $(field "$record" Reason)"
}
finished() { [[ "$1" == COMPLETED || "$1" == FAILED || "$1" == CANCELLED* || "$1" == TIMEOUT || "$1" == NODE_FAIL ||
    "$1" == BOOT_FAIL || "$1" == DEADLINE || "$1" == OUT_OF_MEMORY || "$1" == PREEMPTED || "$1" == SPECIAL_EXIT ]]; }

trap 'echo; echo "slurm-render: stopped waiting; the jobs go on (scancel $part_job $merge_job to end them)" >&2; exit 130' INT TERM
last_line=""
while :; do
    read_parts
    merge=$(read_merge)
    merge_state=${merge%% *}
    running=0 done_parts=0 failed_parts=0
    for ((k = 0; k < parts; k++)); do
        state=${part_state[$k]:-PENDING}
        if [[ "$state" == COMPLETED && "${part_exit[$k]}" == 0:0 ]]; then
            ((++done_parts))
        elif finished "$state"; then
            ((++failed_parts))
        else
            ((++running))
        fi
    done
    line="parts: $done_parts done, $running to run or running, $failed_parts failed; merge: ${merge_state:-unknown}"
    [[ "$line" != "$last_line" ]] && echo "$line"
    last_line=$line
    # A merge that can never run is cancelled here if Slurm left it pending.
    if [[ "$merge_state" == PENDING && "$merge" == *DependencyNeverSatisfied* ]]; then
        scancel "$merge_job" 2>/dev/null || true
    fi
    # Done once the merge has ended and no part runs any more.
    if { [[ -z "$merge_state" ]] || finished "$merge_state"; } && ((running == 0)); then
        break
    fi
    sleep 2
done

if [[ "$merge_state" == COMPLETED && "$merge" == "COMPLETED 0:0"* ]]; then
    [[ -s "$out" ]] || fail "the merge job completed but $out is not there (is $(dirname "$out") shared with the nodes?)"
    echo "wrote $out"
    exit 0
fi
failed=()
for ((k = 0; k < parts; k++)); do
    if [[ "${part_state[$k]:-UNKNOWN}" != COMPLETED || "${part_exit[$k]:-}" != 0:0 ]]; then
        failed+=("$k")
        echo "slurm-render: part $k: ${part_state[$k]:-unknown} (exit ${part_exit[$k]:-unknown}); log $dir/part-$k.log" >&2
        [[ -s "$dir/part-$k.log" ]] && tail -n 3 "$dir/part-$k.log" | sed 's/^/    /' >&2
    fi
done
if ((${#failed[@]})); then
    fail "${#failed[@]} of $parts parts did not complete (${failed[*]}); nothing written at $out. Run the same command again to render what is missing."
fi
fail "the merge did not complete (${merge:-its state is lost}); see $dir/merge.log; nothing written at $out"
