#!/usr/bin/env bash
# Identity and card answers on a noisy line: RUNS `tkl482ctl scan --port` and RUNS
# `tkl482ctl card` against a virtual reader whose line flips one random bit in every
# BYTES_PER_ERROR bytes (each run with its own seed). Each run is exact (the answer of a
# clean line), failed (exit 1, nothing claimed) or wrong (exit 0 with another answer).
# Target: 0 wrong. Prints one Markdown table row per command. Build first.
#   bench/identity_soak.sh [BIN_DIR] [RUNS] [BYTES_PER_ERROR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/bin}
runs=${2:-80}
per=${3:-400}
work=$(mktemp -d)
sim_pid=
cleanup() {
    [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

control=$work/control
"$bin/tkl482-sim" --link "$work/line" --control "$control" --card 05:0011223344 >/dev/null 2>&1 &
sim_pid=$!
for _ in $(seq 250); do [[ -S $control ]] && break; sleep 0.02; done
sim() { printf '%s\n' "$*" | python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); s.sendall(sys.stdin.buffer.read())
print(s.makefile().readline().strip())' "$control"; }
export HOME=$work/home XDG_CONFIG_HOME=$work/home TKL482_PORTS="COM1=$work/line"
mkdir -p "$HOME"
ctl() { "$bin/tkl482ctl" "$@" --port COM1 -q; }

echo "| command | bit errors | runs | exact | failed | wrong | seconds |"
echo "|---|---|---:|---:|---:|---:|---:|"
for command in scan card; do
    truth=$(ctl "$command")
    exact=0 failed=0 wrong=0
    t0=$(date +%s)
    for seed in $(seq 1 "$runs"); do
        sim "noise $(python3 -c "print(1/$per)") $seed" >/dev/null
        if out=$(ctl "$command" 2>/dev/null); then
            if [[ $out == "$truth" ]]; then exact=$((exact + 1)); else wrong=$((wrong + 1)); fi
        else
            failed=$((failed + 1))
        fi
        sim "noise off" >/dev/null
        sleep 0.3 # what the reader still owed goes by
    done
    echo "| \`$command\` | 1 in $per bytes | $runs | $exact | $failed | $wrong | $(($(date +%s) - t0)) |"
done
