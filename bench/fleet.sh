#!/usr/bin/env bash
# tkl482ctl for fleets, against virtual readers that send at wire speed:
#  - scan over 16 mapped ports, the reader on the last one at the speed tried last and every
#    other port silent, with nothing remembered (the worst case); target under 3 s;
#  - station: from a reader's port appearing to its result line, against one `tkl482ctl write`
#    of the same file to such a reader (the whole process); target at most 1.2 x;
#  - write --all: the CPU per reader with 16 readers against one reader's; target at most 2 x.
# Prints a Markdown table. Build first: cmake --build build
#   bench/fleet.sh [BIN_DIR] [RUNS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/bin}
runs=${2:-3}
write_ms=5
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

now_ms() { date +%s%3N; }
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
largest() { sort -n | tail -n 1; }
start_sim() { # LINK [OPTIONS...]
    local link=$1
    shift
    "$bin/tkl482-sim" --link "$link" "$@" >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 250); do [[ -e $link ]] && return; sleep 0.02; done
    echo "bench: the virtual reader did not start" >&2
    exit 1
}

# --- scan over 16 ports ---
map=
for n in $(seq 1 15); do
    start_sim "$work/silent$n" --silent --pace
    map+="COM$n=$work/silent$n;"
done
start_sim "$work/last" --baud 14400 --pace
map+="COM16=$work/last"
scans=()
for run in $(seq 1 "$runs"); do
    home=$work/home-scan$run
    mkdir -p "$home"
    t0=$(now_ms)
    out=$(HOME=$home XDG_CONFIG_HOME=$home TKL482_PORTS=$map "$bin/tkl482ctl" scan -q)
    scans+=($(($(now_ms) - t0)))
    grep -q '^Port: COM16 ' <<<"$out" || { echo "bench: the scan did not find COM16" >&2; exit 1; }
done
scan_worst=$(printf '%s\n' "${scans[@]}" | largest)

# --- station against single writes ---
factory=$bin/Default.ini
file=$work/fleet.txt
sed -e 's/^Language=255/Language=2/' -e 's/^Delimiter=255/Delimiter=0/' "$factory" >"$file"
export HOME=$work/home XDG_CONFIG_HOME=$work/home
mkdir -p "$HOME"
writes=()
for run in $(seq 1 "$runs"); do
    start_sim "$work/w$run" --baud 19200 --pace --write-ms "$write_ms"
    t0=$(now_ms)
    TKL482_PORTS="COM1=$work/w$run" "$bin/tkl482ctl" write "$file" --port COM1 -q
    writes+=($(($(now_ms) - t0)))
done
single=$(printf '%s\n' "${writes[@]}" | median)

map=
for run in $(seq 1 "$runs"); do map+="${map:+;}COM$run=$work/s$run"; done
TKL482_PORTS=$map "$bin/tkl482ctl" station "$file" -q >"$work/station.out" 2>"$work/station.err" &
station=$!
pids+=($station)
for _ in $(seq 250); do grep -q 'Waiting' "$work/station.err" 2>/dev/null && break; sleep 0.02; done
per_reader=()
for run in $(seq 1 "$runs"); do
    # From the moment the reader's port is there (start_sim looks every 20 ms), as the single
    # write is timed from a reader already running.
    start_sim "$work/s$run" --baud 19200 --pace --write-ms "$write_ms"
    t0=$(now_ms)
    for _ in $(seq 3000); do (($(wc -l <"$work/station.out") >= run)) && break; sleep 0.01; done
    per_reader+=($(($(now_ms) - t0)))
done
# SIGTERM: a job started with & ignores SIGINT, and the station leaves an ignored SIGINT alone.
kill -TERM "$station"
wait "$station" || { echo "bench: a station write failed: $(cat "$work/station.out")" >&2; exit 1; }
station_ms=$(printf '%s\n' "${per_reader[@]}" | median)

# --- write --all: the CPU it takes per reader, 16 readers against one ---
cpu_ms() { # COMMAND...: the user and system CPU the command took, in ms
    local TIMEFORMAT='%3U %3S' out
    out=$({ time "$@" >/dev/null 2>&1; } 2>&1)
    awk '{printf "%d", ($1 + $2) * 1000}' <<<"$out"
}
other=$work/other.txt
sed -e 's/^Language=255/Language=3/' "$factory" >"$other"
map16=
for n in $(seq 1 16); do
    start_sim "$work/all$n" --baud 19200 --pace --write-ms "$write_ms"
    map16+="${map16:+;}COM$n=$work/all$n"
done
one=() sixteen=()
for run in $(seq 1 "$runs"); do
    # Each write changes what the readers hold, so that every run writes.
    target=$file
    ((run % 2 == 0)) && target=$other
    one+=($(TKL482_PORTS="COM1=$work/all1" cpu_ms "$bin/tkl482ctl" write "$target" --all -q))
    [[ $target == "$file" ]] && target=$other || target=$file
    sixteen+=($(TKL482_PORTS=$map16 cpu_ms "$bin/tkl482ctl" write "$target" --all -q))
done
cpu_one=$(printf '%s\n' "${one[@]}" | median)
cpu_sixteen=$(printf '%s\n' "${sixteen[@]}" | median)
cpu_ratio=$(awk -v a="$cpu_sixteen" -v b="$cpu_one" 'BEGIN {printf "%.2f", (b > 0 ? a / 16 / b : 0)}')

mark() { awk -v v="$1" -v t="$2" 'BEGIN {print (v <= t) ? "met" : "missed"}'; }
ratio=$(awk -v a="$station_ms" -v b="$single" 'BEGIN {printf "%.2f", a / b}')
echo "| measure | value | target |"
echo "|---|---:|---|"
echo "| \`tkl482ctl scan\`, 16 mapped ports, reader on COM16 at 14400 bit/s, the rest silent (worst of $runs: ${scans[*]} ms) | $scan_worst ms | under 3000 ms: $(mark "$scan_worst" 3000) |"
echo "| \`tkl482ctl write\` of a changed configuration to one reader, whole process (median of $runs) | $single ms | |"
echo "| \`tkl482ctl write --all\`, CPU of one reader (median of $runs: ${one[*]} ms) | $cpu_one ms | |"
echo "| \`tkl482ctl write --all\`, CPU of 16 readers (median of $runs: ${sixteen[*]} ms) | $cpu_sixteen ms ($cpu_ratio × one reader's, per reader) | at most 2 × per reader: $(mark "$cpu_ratio" 2) |"
echo "| \`tkl482ctl station\`, the reader's port appearing to its result line (median of $runs: ${per_reader[*]} ms) | $station_ms ms ($ratio ×) | at most 1.2 × a write: $(mark "$ratio" 1.2) |"
