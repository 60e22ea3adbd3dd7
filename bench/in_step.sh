#!/usr/bin/env bash
# What a run costs on a port left in step, and what it sends: whole-process `tkl482ctl read`
# (Quick) and `tkl482ctl dump` at 19200 and 2400 bit/s against a reader pacing its output at
# wire speed, each against 1.05 x (wire time + 8 ms a command); the frames each operation
# sends against the least it needs; and RUNS Quick reads at 1 bit in BYTES_PER_ERROR bytes, each
# judged against the reader's settings read on a clean line. Prints Markdown tables. Build first.
#   bench/in_step.sh [BIN_DIR] [RUNS] [BYTES_PER_ERROR]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/bin}
runs=${2:-200}
per=${3:-100}
work=$(mktemp -d)
sim_pid=
cleanup() {
    [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"

start_sim() { # BAUD
    [[ -n $sim_pid ]] && kill "$sim_pid" 2>/dev/null && wait "$sim_pid" 2>/dev/null || true
    rm -f "$work/control"
    "$bin/tkl482-sim" --link "$work/line" --control "$work/control" --pace --baud "$1" \
        --do "set 160 4142434400" --do "set 256 4775657374FF" >/dev/null 2>&1 &
    sim_pid=$!
    for _ in $(seq 250); do [[ -S $work/control ]] && break; sleep 0.02; done
}
sim() { printf '%s\n' "$*" | python3 -c '
import socket, sys
s = socket.socket(socket.AF_UNIX); s.connect(sys.argv[1]); s.sendall(sys.stdin.buffer.read())
print(s.makefile().readline().strip())' "$work/control"; }
export TKL482_PORTS="COM1=$work/line"
now_ms() { date +%s%3N; }
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
frames() { sim counters | sed -E 's/.*frames=([0-9]+).*/\1/'; }

# Bytes on the line, both directions: the polling (D) and version (V) frames and answers, each
# twice, and two 512-byte images with their requests.
poll_bytes=$((3 + 14))
version_bytes=$((3 + 21))
image_bytes=$((3 + 512))

echo "| command, port left in step | bit/s | frames | least | bytes | wire + 8 ms a command | limit (1.05 x) | whole process ms (median of 5) | first run ms | target |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---|"
for baud in 19200 2400; do
    start_sim "$baud"
    for what in read dump; do
        if [[ $what == read ]]; then
            bytes=$((2 * poll_bytes + 2 * version_bytes + 2 * image_bytes)) commands=6 least=3
        else
            bytes=$((2 * poll_bytes + 2 * version_bytes + 2 * image_bytes)) commands=6 least=3
        fi
        rm -rf "$XDG_RUNTIME_DIR"/* # no record: the first run must prove the line in step
        t0=$(now_ms)
        "$bin/tkl482ctl" "$what" --port COM1 --baud "$baud" -q -o "$work/out" 2>/dev/null
        first=$(($(now_ms) - t0))
        times=()
        for _ in 1 2 3 4 5; do
            sim reset-log >/dev/null
            t0=$(now_ms)
            "$bin/tkl482ctl" "$what" --port COM1 --baud "$baud" -q -o "$work/out" 2>/dev/null
            times+=($(($(now_ms) - t0)))
        done
        n=$(frames)
        ms=$(printf '%s\n' "${times[@]}" | median)
        wire=$(awk -v b="$bytes" -v s="$baud" -v c="$commands" 'BEGIN {printf "%d", b * 10000 / s + 8 * c}')
        limit=$(awk -v w="$wire" 'BEGIN {printf "%d", w * 1.05}')
        mark=$(awk -v v="$ms" -v t="$limit" 'BEGIN {print (v <= t) ? "met" : "missed"}')
        echo "| \`tkl482ctl $what --port\` | $baud | $n | $least | $bytes | $wire | $limit | $ms | $first | $mark |"
    done
done

start_sim 19200
sim reset-log >/dev/null
"$bin/tkl482ctl" scan -q >/dev/null 2>&1
echo
echo "| operation | frames | least the proof needs |"
echo "|---|---:|---:|"
echo "| \`tkl482ctl scan\`, reader on the remembered port | $(frames) | 4 (D, V, each confirmed) |"
sim reset-log >/dev/null
"$bin/tkl482ctl" read -q -o "$work/out" 2>/dev/null
echo "| \`tkl482ctl read\` (scan, then Quick read) | $(frames) | 6 (D, V, Y, each confirmed) |"

"$bin/tkl482ctl" read --full --port COM1 -q -o "$work/truth" 2>/dev/null
exact=0 failed=0 wrong=0
t0=$(date +%s)
for seed in $(seq 1 "$runs"); do
    sim "noise $(python3 -c "print(1/$per)") $seed" >/dev/null
    rm -f "$work/out"
    if "$bin/tkl482ctl" read --port COM1 -q -o "$work/out" 2>/dev/null; then
        if cmp -s "$work/out" "$work/truth"; then exact=$((exact + 1)); else
            wrong=$((wrong + 1))
            echo "wrong with seed $seed:" >&2
            diff "$work/truth" "$work/out" >&2 || true
        fi
    else
        failed=$((failed + 1))
    fi
done
sim "noise off" >/dev/null
echo
echo "| command | bit errors | runs | exact | failed | wrong | seconds | target |"
echo "|---|---|---:|---:|---:|---:|---:|---|"
echo "| \`tkl482ctl read --port\` (Quick) | 1 in $per bytes | $runs | $exact | $failed | $wrong | $(($(date +%s) - t0)) | $([[ $wrong -eq 0 ]] && echo met || echo missed) |"
