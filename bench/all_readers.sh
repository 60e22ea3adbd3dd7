#!/usr/bin/env bash
# tkl482ctl --all on eight virtual readers against one: a Quick read-all and a Quick write of
# the factory settings on every reader at once, each reader sending at wire speed (19200 bit/s).
# Eight readers should take well under twice the time of one. Build first: cmake --build build
#   bench/all_readers.sh [BIN_DIR] [READERS]
set -euo pipefail
bin=${1:-$(cd "$(dirname "$0")/.." && pwd)/build/bin}
many=${2:-8}
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

ports=""
for n in $(seq 1 "$many"); do
    "$bin/tkl482-sim" --link "$work/reader$n" --pace --baud 19200 >"$work/sim$n.out" 2>&1 &
    pids+=($!)
    ports+="COM$n=$work/reader$n;"
done
for n in $(seq 1 "$many"); do
    for _ in $(seq 1 50); do [[ -e "$work/reader$n" ]] && break; sleep 0.1; done
done
export HOME=$work XDG_CONFIG_HOME=$work

# Seconds for one run of tkl482ctl over the first $1 readers.
run() {
    local count=$1
    shift
    local list
    list=$(echo "$ports" | cut -d';' -f"1-$count")
    mkdir -p "$work/out"
    local start end
    start=$(date +%s.%N)
    TKL482_PORTS="$list" "$bin/tkl482ctl" "$@" --all --baud 19200 -q >/dev/null
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN {printf "%.3f", b - a}'
}

printf '%-8s %10s %10s %8s\n' command "1 reader" "$many readers" ratio
for command in read default; do
    args=("$command")
    [[ $command == read ]] && args+=(-o "$work/out")
    one=$(run 1 "${args[@]}")
    all=$(run "$many" "${args[@]}")
    printf '%-8s %9.2fs %9.2fs %8.2f\n' "$command" "$one" "$all" "$(awk -v a="$all" -v b="$one" 'BEGIN {print a / b}')"
done
