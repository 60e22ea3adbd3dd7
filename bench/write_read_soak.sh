#!/usr/bin/env bash
# Write/read rounds through tkl482ctl on a noisy line: a rich configuration (every string-table
# entry, long key sequences) and a sparse one (the factory file) written in turn, each write
# followed by a read. Every write and read is judged against what the reader holds, read again
# with the noise off: OK, NG, or wrong (OK with settings the reader does not hold). Also the
# time per round against a quiet line. Prints one Markdown table row per error rate.
#   bench/write_read_soak.sh [BIN_DIR] [ROUNDS] [BYTES_PER_ERROR...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/bin}
rounds=${2:-40}
shift 2 || true
rates=("${@:-400 10000}")
work=$(mktemp -d)
sim_pid=
cleanup() {
    [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

control=$work/control
"$bin/tkl482-sim" --link "$work/line" --control "$control" --baud 19200 >/dev/null 2>&1 &
sim_pid=$!
for _ in $(seq 250); do [[ -S $control ]] && break; sleep 0.02; done
sim() { printf '%s\n' "$*" | python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); s.sendall(sys.stdin.buffer.read())
print(s.makefile().readline().strip())' "$control"; }
export HOME=$work/home XDG_CONFIG_HOME=$work/home TKL482_PORTS="COM1=$work/line"
mkdir -p "$HOME"
ctl() { "$bin/tkl482ctl" "$@" --port COM1 -q; }
rich=$root/tests/config/data/worked_example.txt
sparse=$bin/Default.ini
# What each file reads back as, on a quiet line.
for kind in rich sparse; do
    file=${!kind}
    ctl write "$file" >/dev/null 2>&1
    ctl read -o "$work/$kind.read"
done
t0=$(date +%s%3N)
for kind in rich sparse; do ctl write "${!kind}" >/dev/null 2>&1; ctl read -o /dev/null; done
quiet_round=$((($(date +%s%3N) - t0) / 2))

echo "| bit errors | rounds | writes OK | writes NG | writes wrong | reads OK | reads NG | reads wrong | s per round | quiet s per round |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
for per in ${rates[*]}; do
    wok=0 wng=0 wbad=0 rok=0 rng=0 rbad=0
    t0=$(date +%s%3N)
    for round in $(seq 1 "$rounds"); do
        kind=$([[ $((round % 2)) == 1 ]] && echo rich || echo sparse)
        sim "noise $(python3 -c "print(1/$per)") $round" >/dev/null
        ctl write "${!kind}" >/dev/null 2>&1 && wrote=1 || wrote=0
        ctl read -o "$work/got" >/dev/null 2>&1 && read=1 || read=0
        sim "noise off" >/dev/null
        sleep 0.5
        ctl read -o "$work/holds" >/dev/null 2>&1
        if ((wrote)); then
            if cmp -s "$work/holds" "$work/$kind.read"; then wok=$((wok + 1)); else wbad=$((wbad + 1)); fi
        else
            wng=$((wng + 1))
        fi
        if ((read)); then
            if cmp -s "$work/got" "$work/holds"; then rok=$((rok + 1)); else rbad=$((rbad + 1)); fi
        else
            rng=$((rng + 1))
        fi
    done
    secs=$((($(date +%s%3N) - t0) / rounds))
    echo "| 1 in $per bytes | $rounds | $wok | $wng | $wbad | $rok | $rng | $rbad | $(awk "BEGIN {printf \"%.1f\", $secs/1000}") | $(awk "BEGIN {printf \"%.1f\", $quiet_round/1000}") |"
done
