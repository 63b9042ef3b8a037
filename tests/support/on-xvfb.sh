#!/usr/bin/env bash
# Runs a command on a private Xvfb screen, as the end-to-end tests do: the
# server chooses a free display number itself (-displayfd), so runs side by
# side never meet, and it is ended when the command ends.
# Usage: tests/support/on-xvfb.sh WIDTHxHEIGHTxDEPTH command [arguments...]
set -uo pipefail
screen=$1
shift
folder=$(mktemp -d "${TMPDIR:-/tmp}/rezuro-xvfb.XXXXXX") || exit 1
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$folder/display" >"$folder/log" 2>&1 &
server=$!
finish() {
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    rm -rf "$folder"
}
trap finish EXIT
for _ in $(seq 100); do
    [[ -s "$folder/display" ]] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
done
if [[ ! -s "$folder/display" ]]; then
    echo "on-xvfb: Xvfb did not start:" >&2
    cat "$folder/log" >&2
    exit 1
fi
export DISPLAY=:$(head -n 1 "$folder/display")
unset WAYLAND_DISPLAY SDL_VIDEODRIVER
"$@"
