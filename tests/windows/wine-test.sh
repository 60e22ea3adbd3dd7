#!/usr/bin/env bash
# Runs one Windows test program under Wine in a prefix of its own:
#   wine-test.sh PREFIX PROGRAM [ARGS...]
# The Qt and MinGW DLLs are found through WINEPATH (TKL482_QT_BIN, the MinGW runtime folders).
set -euo pipefail
prefix=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=wine-env.sh
source "$here/wine-env.sh"
export TKL482_WINE_TEMPLATE=${TKL482_WINE_TEMPLATE:-$(dirname "$prefix")/template}
wine_prefix "$prefix"
trap wine_stop EXIT
gcc_runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
export WINEPATH="${TKL482_QT_BIN:?};$gcc_runtime;/usr/x86_64-w64-mingw32/lib"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM_WINE:-offscreen}
wine_run "$@"
