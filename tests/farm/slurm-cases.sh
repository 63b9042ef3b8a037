#!/usr/bin/env bash
# The farm on a real Slurm: run inside a cluster, as CI's slurm stage does with
#   scripts/slurm-one-node.sh run tests/farm/slurm-cases.sh
# Cases, on tiny pictures:
#   a. the README's Slurm recipe, taken from the README's own text and scaled
#      down (the plain sbatch lines, then the slurm-render.sh command line);
#   b. a part requeued with `scontrol requeue` while it renders: its sum equals
#      one uninterrupted run of its samples bit for bit, the merge one run of
#      all the samples up to float rounding;
#   c. a part cancelled while it renders, and a part whose file is not a sum of
#      this render: slurm-render.sh exits 1 naming the part and writes nothing
#      at the final path; run again after the cancel, it renders only what is
#      missing.
# Environment:
#   REZURO_STILL          the rezuro-still to test (default: the one on PATH)
#   REZURO_COMPARE_SUMS   compare-sums (default: build/tests/farm/compare-sums,
#                         else on PATH)
set -uo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
still=$(command -v "${REZURO_STILL:-rezuro-still}") || { echo "FAIL: no rezuro-still to test" >&2; exit 1; }
compare=${REZURO_COMPARE_SUMS:-$repo/build/tests/farm/compare-sums}
[[ -x "$compare" ]] || compare=$(command -v compare-sums) || {
    echo "FAIL: no compare-sums (cmake --build build --target compare-sums)" >&2; exit 1; }
"$still" --help 2>&1 | grep -q -- --continue || { echo "FAIL: $still has no --continue, which every part uses" >&2; exit 1; }
[[ -n "${SLURM_CONF:-}" ]] || sinfo >/dev/null 2>&1 || { echo "FAIL: no Slurm cluster to talk to" >&2; exit 1; }

work=$(mktemp -d /var/tmp/rezuro-farm.XXXXXX)
failures=0
case_name=""
begin() { case_name=$1; echo "--- case $1 ($(date -u +%H:%M:%S))"; mkdir -p "$work/$2"; cd "$work/$2" || exit 1; }
check() { # <what> <command...>: one assertion
    local what=$1
    shift
    if "$@"; then
        echo "ok: $case_name: $what"
    else
        echo "FAIL: $case_name: $what" >&2
        failures=$((failures + 1))
        return 1
    fi
}
# Every part log and the script's own output, when a case went wrong.
show_logs() {
    local f
    for f in "$@"; do [[ -f "$f" ]] && { echo "=== $f"; tail -n 20 "$f"; }; done >&2
}
# wait_for <seconds> <command...>: until the command succeeds.
wait_for() {
    local until=$((SECONDS + $1))
    shift
    until "$@"; do
        ((SECONDS < until)) || return 1
        sleep 0.2
    done
}
# job_state <job>: its JobState as the controller has it.
job_state() { scontrol -o show job "$1" 2>/dev/null | grep -o 'JobState=[A-Z_]*' | head -n 1 | cut -d= -f2; }
job_is() { [[ "$(job_state "$1")" == "$2" ]]; } # <job> <state>
job_ended() { [[ "$(job_state "$1")" =~ ^(COMPLETED|FAILED|CANCELLED|TIMEOUT|NODE_FAIL|OUT_OF_MEMORY)$ ]]; }
job_field() { scontrol -o show job "$1" 2>/dev/null | grep -o " $2=[^ ]*" | head -n 1 | cut -d= -f2; }
# readme_block <text>: the indented block after the first README line holding
# <text>, without its indent.
readme_block() {
    awk -v marker="$1" '
        !found && index($0, marker) { found = 1; next }
        found && !inside && /^    / { inside = 1 }
        found && inside { if ($0 !~ /^    / && $0 != "") exit; print }
    ' "$repo/README.md" | sed 's/^    //'
}
# scaled <text> <from> <to>...: the text with each <from> replaced; every one
# must be there, or the README's recipe has changed under the test.
scaled() {
    local text=$1
    shift
    while (($#)); do
        if [[ "$text" != *"$1"* ]]; then
            echo "FAIL: \"$1\" is no longer in the README's recipe:" >&2
            echo "$text" >&2
            return 1
        fi
        text=${text//"$1"/"$2"}
        shift 2
    done
    printf '%s\n' "$text"
}
# One uninterrupted run, the reference a case compares with.
reference() { # <file> <first sample> <samples>
    "$still" --size 64x36 --quiet --first-sample "$2" --samples "$3" --out "$1"
}
# Starts slurm-render.sh in the background, its output in render.log; the
# parts' job id is in $part_job once it has submitted.
render_in_background() {
    "$repo/scripts/slurm-render.sh" --still "$still" "$@" >render.log 2>&1 &
    render_pid=$!
    wait_for 30 grep -q '^parts: job' render.log || { show_logs render.log; return 1; }
    part_job=$(sed -n 's/^parts: job \([0-9]*\).*/\1/p' render.log | head -n 1)
}
files_here() { ls -A | tr '\n' ' ' | sed 's/ $//'; }

# --- a. the README's recipe ------------------------------------------------------
begin a readme
# The node declares no GPUs, so Slurm would refuse the recipe's --gres line:
# the test drops it.
part_script=$(scaled "$(readme_block '`render-part.sh`:')" \
    $'#SBATCH --gres=gpu:1\n' "" \
    "--array=0-15" "--array=0-3" "per=32" "per=4" "1920x1080" "64x36" "rezuro-still" "$still") &&
    submit=$(scaled "$(readme_block 'Then submit it')" "final.png" "final.exr" "rezuro-still" "$still") &&
    script_line=$(scaled "$(readme_block 'follows them to the end:')" \
        "scripts/slurm-render.sh" "$repo/scripts/slurm-render.sh --still $still" \
        "1920x1080" "64x36" "--samples 512" "--samples 16" "--parts 16" "--parts 4" "final.png" "script.exr")
check "the README holds the recipe and the script's command line" test $? -eq 0
printf '%s\n' "$part_script" >render-part.sh
printf 'set -e\n%s\necho "merge=$merge"\n' "$submit" >submit.sh
check "the README's sbatch lines submit" bash -c 'bash submit.sh >submit.log 2>&1'
merge=$(sed -n 's/^merge=//p' submit.log)
wait_for 120 job_ended "$merge"
check "the README's merge job completed" bash -c "scontrol -o show job '$merge' | grep -q 'JobState=COMPLETED .*ExitCode=0:0'"
reference whole.exr 1 16
check "the README's sbatch recipe gives one run of its samples" "$compare" --close final.exr whole.exr ||
    show_logs submit.log parts/*.log slurm-*.out
check "the README's slurm-render.sh line exits 0" bash -c "$script_line >script.log 2>&1"
check "and gives one run of its samples" "$compare" --close script.exr whole.exr || show_logs script.log

# --- b. a part requeued while it renders -----------------------------------------
begin b requeue
render_in_background --size 64x36 --samples 48 --parts 2 --out final.exr --wait
wait_for 60 grep -q "sample 3/" final.parts/part-1.log
check "part 1 is running when requeued" job_is "${part_job}_1" RUNNING
scontrol requeue "${part_job}_1"
# Slurm holds a requeued job for a few minutes before it may start again; the
# test lets it start at once (same job, same command line).
wait_for 30 job_is "${part_job}_1" PENDING &&
    scontrol update JobId="${part_job}_1" StartTime=now
wait "$render_pid"
check "slurm-render.sh exits 0 after the requeue" test $? -eq 0 || show_logs render.log final.parts/*.log
check "part 1 ran twice" test "$(job_field "${part_job}_1" Restarts)" = 1
check "the requeue stopped part 1 mid-render and it kept its samples" grep -q "stopped by signal 15; kept samples" final.parts/part-1.log
# The second run renders only the samples the first did not keep.
kept=$(sed -n 's/.*stopped by signal 15; kept samples [0-9]*-[0-9]* (\([0-9]*\)).*/\1/p' final.parts/part-1.log | head -n 1)
check "the requeued part went on from the ${kept:-?} samples it kept" \
    grep -q "samples 25-48 (24), $((24 - ${kept:-0})) of them now" final.parts/part-1.log || show_logs final.parts/part-1.log
reference part-1.exr 25 24
check "the requeued part equals one run of its samples bit for bit" "$compare" --same final.parts/part-1.exr part-1.exr
reference whole.exr 1 48
check "the merge equals one run of all the samples" "$compare" --close final.exr whole.exr

# --- c. a part cancelled, then the same command again ------------------------------
begin c cancel
render_in_background --size 64x36 --samples 48 --parts 2 --out final.exr --wait
wait_for 60 grep -q "sample 3/" final.parts/part-1.log
scancel "${part_job}_1"
wait "$render_pid"
check "slurm-render.sh exits 1 when a part is cancelled" test $? -eq 1
check "it names the cancelled part" grep -q "parts did not complete (1)" render.log || show_logs render.log
check "nothing is written at the final path" test "$(files_here)" = "final.parts render.log"
before=$(stat -c '%i %Y' final.parts/part-0.exr)
"$repo/scripts/slurm-render.sh" --still "$still" --size 64x36 --samples 48 --parts 2 --out final.exr --wait >again.log 2>&1
check "run again, it completes" test $? -eq 0 || show_logs again.log final.parts/*.log
check "the finished part is not rendered again" test "$before" = "$(stat -c '%i %Y' final.parts/part-0.exr)"
check "the picture equals one run of all the samples" "$compare" --close final.exr "$work/requeue/whole.exr"

begin "c, a file that is no part of this render" foreign
mkdir -p final.parts
echo "not a picture" >final.parts/part-1.exr
"$repo/scripts/slurm-render.sh" --still "$still" --size 64x36 --samples 8 --parts 2 --out final.png --wait >render.log 2>&1
check "slurm-render.sh exits 1 when a part fails" test $? -eq 1
check "it names the failed part" grep -q "parts did not complete (1)" render.log || show_logs render.log final.parts/*.log
check "nothing is written at the final path" test "$(files_here)" = "final.parts render.log"
check "the foreign file is kept" test "$(cat final.parts/part-1.exr)" = "not a picture"
"$repo/scripts/slurm-render.sh" --still "$still" --size 64x36 --samples 16 --parts 2 --out final.png --wait >other.log 2>&1
check "the parts folder of another render is refused" test $? -eq 2
check "and nothing is submitted" test -z "$(squeue -h -o %i)"

cd /
if ((failures)); then
    echo "FAIL: $failures checks failed; files kept in $work" >&2
    exit 1
fi
rm -rf --one-file-system "$work"
echo "PASS: the farm on Slurm: README recipe, requeue, cancel and failure"
