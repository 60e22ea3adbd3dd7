#!/usr/bin/env bash
# Read-all against a virtual reader pacing its output at wire speed: Quick (one verified
# dump) and full (register by register), at 19200 and 2400, on an erased and on a fully
# populated reader. Prints the time against the wire-time limit (bytes on the line x 10 /
# speed). Build first: cmake --build build
set -euo pipefail
bin=${1:-$(cd "$(dirname "$0")/.." && pwd)/build/bin}
first=1
for speed in 19200 2400; do
    for content in "" --populated; do
        out=$("$bin/bench_read_all" "$bin/tkl482-sim" "$speed" $content)
        if [[ $first == 1 ]]; then echo "$out"; first=0; else echo "$out" | tail -n +2; fi
    done
done
