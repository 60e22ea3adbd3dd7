#!/usr/bin/env bash
# The Windows programs under Wine against the Linux virtual reader, through Wine's COM mapping:
# tkl482ctl.exe scans, reads, writes, compares and restores (and leaves the same EEPROM as the
# Linux tkl482ctl writing the same file), and runs a station that Ctrl+C ends; the installer
# installs and uninstalls silently and the installed programs answer --version. Each case has a Wine prefix of its own under WORK.
# The window case runs TKL482_WINDOW_TEST (the window driven by objectName) on the X display of
# DISPLAY, with the portable folder's DLLs and Qt's test library from TKL482_QT_BIN.
#   WineEndToEnd.sh PORTABLE_FOLDER INSTALLER LINUX_BIN WORK [CASE...]
#   (cases: ctl station window installer)
set -euo pipefail
portable=$(cd "$1" && pwd)
installer=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
linux_bin=$(cd "$3" && pwd)
work=$4
shift 4
cases=("$@")
[[ ${#cases[@]} -eq 0 ]] && cases=(ctl station window installer)
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=wine-env.sh
source "$here/wine-env.sh"
mkdir -p "$work"
work=$(cd "$work" && pwd)
export TKL482_WINE_TEMPLATE=$work/wine-template
unset TKL482_PORTS
sims=()
prefixes=()
cleanup() {
    for pid in "${sims[@]}"; do kill "$pid" 2>/dev/null || true; done
    for p in "${prefixes[@]}"; do WINEPREFIX=$p wine_stop; done
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

# start_sim NAME: a virtual reader with its EEPROM in WORK/NAME.bin, its line at WORK/NAME.tty.
start_sim() {
    rm -f "$work/$1.tty" "$work/$1.ctl" "$work/$1.bin"
    "$linux_bin/tkl482-sim" --link "$work/$1.tty" --control "$work/$1.ctl" \
        --eeprom "$work/$1.bin" >"$work/$1.log" 2>&1 &
    sims+=($!)
    for _ in $(seq 100); do
        [[ -e $work/$1.tty ]] && return 0
        sleep 0.05
    done
    fail "the virtual reader $1 did not start"
    return 1
}
new_prefix() {
    wine_prefix "$work/prefix-$1"
    prefixes+=("$WINEPREFIX")
}

case_ctl() {
    new_prefix ctl
    start_sim win
    wine_map_port COM1 "$work/win.tty"
    local ctl=$portable/tkl482ctl.exe
    cp "$here/data/rich.txt" "$work/rich.txt"
    cd "$work"

    # The scan probes every port of the map; Wine also maps the machine's own serial devices
    # (ttyS*), whose opening can hang under Wine, so the scan is given COM1 alone.
    local out
    out=$(TKL482_PORTS='COM1=COM1' wine_run "$ctl" scan 2>/dev/null) || true
    if grep -q "Product Name: TKL-482" <<<"$out"; then pass "scan finds the reader on COM1"; else
        fail "scan: $out"; fi
    # --port COM1 finds the device through Windows' serial device map.
    if wine_run "$ctl" --port COM1 read -o factory.txt 2>read.log &&
        grep -q "^Baudrate=" factory.txt; then pass "read through the device map"; else
        fail "read: $(tail -3 read.log)"; fi
    cp "$work/win.bin" "$work/factory.bin"
    if wine_run "$ctl" --port COM1 write rich.txt 2>write.log &&
        grep -q "Write OK" write.log; then pass "write rich.txt"; else
        fail "write: $(tail -3 write.log)"; fi
    if wine_run "$ctl" --port COM1 diff rich.txt >/dev/null 2>&1; then
        pass "diff: the reader holds rich.txt"; else fail "diff after write"; fi

    # The same file written by the Linux program leaves the same EEPROM.
    start_sim linux
    if TKL482_PORTS="COM1=$work/linux.tty" "$linux_bin/tkl482ctl" --port COM1 write rich.txt \
        >/dev/null 2>&1 && cmp -s "$work/linux.bin" "$work/win.bin"; then
        pass "the EEPROM after write equals the Linux tkl482ctl's"
    else
        fail "the EEPROMs after writing rich.txt differ: $(cmp "$work/linux.bin" "$work/win.bin" 2>&1)"
    fi

    # Restore the backup that write kept in %LOCALAPPDATA%: the factory image comes back.
    local backup
    backup=$(find "$WINEPREFIX/drive_c/users" -path '*AppData/Local/TKL482/backups/*.ini' | sort |
        head -n 1)
    if [[ -n $backup ]]; then
        pass "write kept a backup in %LOCALAPPDATA%: ${backup##*/}"
        cp "$backup" restore.ini
        if wine_run "$ctl" --port COM1 restore restore.ini >/dev/null 2>restore.log &&
            cmp -s "$work/factory.bin" "$work/win.bin"; then
            pass "restore puts the factory EEPROM back"; else
            fail "restore: $(tail -3 restore.log)"; fi
    else
        fail "no backup under %LOCALAPPDATA%\\TKL482\\backups"
    fi
    if wine_run "$ctl" --port COM1 diff rich.txt >/dev/null 2>&1; then
        fail "diff says equal after the restore"; else pass "diff sees the restored reader differ"; fi
    cd - >/dev/null
}

case_station() {
    new_prefix station
    start_sim station
    wine_map_port COM1 "$work/station.tty"
    cp "$here/data/rich.txt" "$work/rich.txt"
    cd "$work"
    # Started directly (not through a function, whose subshell would take the signal).
    TKL482_PORTS='COM1=COM1' "$wine" "$portable/tkl482ctl.exe" station rich.txt \
        >station.out 2>station.err &
    local pid=$!
    for _ in $(seq 200); do
        grep -q "ROM-T1253" station.out 2>/dev/null && break
        sleep 0.1
    done
    # Ctrl+C reaches the console program as its control event: the station ends with its summary.
    kill -INT "$pid"
    for _ in $(seq 200); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null && echo "the station did not stop at Ctrl+C" >>station.err
    local rc=0
    wait "$pid" || rc=$?
    if [[ $rc -eq 0 ]] && grep -q "^1 write on 1 port: 1 OK, 0 NG" station.out &&
        grep -q "the station stops once the write in progress has ended" station.err; then
        pass "station writes the reader and stops at Ctrl+C with its summary"
    else
        fail "station (exit $rc): $(tail -2 station.out) $(tail -2 station.err)"
    fi
    cd - >/dev/null
}

case_window() {
    new_prefix window
    start_sim window
    wine_map_port COM1 "$work/window.tty"
    local log=$work/window-test.log
    # The test program in a copy of the portable folder, with Qt's test library: it loads the
    # DLLs and plugins that ship.
    local folder=$work/portable-window
    rm -rf "$folder"
    cp -r "$portable" "$folder"
    cp "${TKL482_WINDOW_TEST:?}" "${TKL482_QT_BIN:?}/Qt6Test.dll" "$folder/"
    # COM1 alone, as for the scan above.
    if TKL482_PORTS='COM1=COM1' QT_QPA_PLATFORM=windows \
        wine_run "$folder/$(basename "$TKL482_WINDOW_TEST")" >"$log" 2>&1; then
        pass "the window: AutoScan finds the reader, Read, Write and Read again"
    else
        fail "the window test: $(grep -E 'FAIL|QFATAL|Totals' "$log" | head -5)"
    fi
    if [[ -n ${TKL482_SCREENSHOT:-} && -s $TKL482_SCREENSHOT ]]; then
        pass "screenshot in $TKL482_SCREENSHOT"
    fi
}

case_installer() {
    new_prefix installer
    local dir="$WINEPREFIX/drive_c/Program Files/TKL482"
    wine_run "$installer" /S
    "$wineserver" -w
    if [[ -f $dir/TKL482.exe && -f $dir/tkl482ctl.exe && -f $dir/Uninstall.exe ]]; then
        pass "silent install into Program Files"; else fail "nothing installed in $dir"; fi
    if find "$WINEPREFIX/drive_c" -path '*Start Menu/Programs/TKL482/TKL482.lnk' | grep -q .; then
        pass "Start-menu entry"; else fail "no Start-menu entry"; fi
    local v
    v=$(wine_run "$dir/tkl482ctl.exe" --version 2>&1 | tr -d '\r') || true
    [[ $v == "tkl482ctl "* ]] && pass "installed tkl482ctl.exe --version: $v" || fail "tkl482ctl --version: $v"
    v=$(wine_run "$dir/TKL482.exe" --version 2>&1 | tr -d '\r') || true
    [[ $v == "TKL482 "* ]] && pass "installed TKL482.exe --version: $v" || fail "TKL482 --version: $v"
    wine_run "$dir/Uninstall.exe" /S
    "$wineserver" -w
    if [[ ! -e $dir ]] && ! find "$WINEPREFIX/drive_c" -path '*Start Menu/Programs/TKL482*' | grep -q .; then
        pass "silent uninstall removes the programs and the Start-menu entry"
    else
        fail "left after uninstall: $(ls "$dir" 2>&1 | tr '\n' ' ')"
    fi
}

for c in "${cases[@]}"; do
    started=$SECONDS
    "case_$c"
    echo "case $c took $((SECONDS - started)) s"
done
[[ $failures -eq 0 ]]
