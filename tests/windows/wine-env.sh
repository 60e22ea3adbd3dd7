# Sourced by the Windows tests: a Wine prefix of the test's own, made from one template per
# build folder (hard links: a prefix holds 1.3 GB of system files, which Wine only reads), with
# COM ports mapped to Linux devices before its wineserver starts.
#   wine_prefix DIR            makes DIR a fresh prefix and exports WINEPREFIX
#   wine_map_port COMn PATH    maps COMn to PATH (before the first program of the prefix runs)
#   wine_run PROGRAM ARGS...   runs a Windows program
#   wine_stop                  ends the prefix's wineserver
wine=${TKL482_WINE:-/usr/lib/wine/wine64}
wineserver=${TKL482_WINESERVER:-/usr/lib/wine/wineserver}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

wine_template() {
    local template=$1
    mkdir -p "$(dirname "$template")"
    # Tests run in parallel: one makes the template, the others wait for it.
    (
        flock 9
        if [[ ! -f $template/.ready ]]; then
            rm -rf "$template"
            WINEPREFIX=$template "$wine" wineboot --init >/dev/null 2>&1
            WINEPREFIX=$template "$wineserver" -w
            touch "$template/.ready"
        fi
    ) 9>"$template.lock"
}

wine_prefix() {
    local dir=$1
    local template=${TKL482_WINE_TEMPLATE:?}
    wine_template "$template"
    rm -rf "$dir"
    mkdir -p "$(dirname "$dir")"
    cp -al "$template" "$dir"
    # What Wine rewrites is copied, not linked: the registry and the user's folders.
    for f in system.reg user.reg userdef.reg; do
        rm -f "$dir/$f"
        cp "$template/$f" "$dir/$f"
    done
    rm -rf "$dir/drive_c/users"
    cp -a "$template/drive_c/users" "$dir/drive_c/users"
    rm -f "$dir/.ready"
    export WINEPREFIX=$dir
}

wine_map_port() {
    "$wine" reg add 'HKLM\Software\Wine\Ports' /v "$1" /d "$2" /f >/dev/null 2>&1
    # The mapping is taken when the wineserver starts.
    "$wineserver" -k 2>/dev/null || true
    "$wineserver" -w
}

wine_run() {
    "$wine" "$@"
}

wine_stop() {
    "$wineserver" -k 2>/dev/null || true
}
