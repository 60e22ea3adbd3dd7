#!/usr/bin/env bash
# The window on a virtual display inside its own D-Bus session with the accessibility bus, its
# tree walked by AtSpiTree.py. Skipped (77) where the bus, the display or pyatspi is missing.
set -u
program=$1
here=$(cd "$(dirname "$0")" && pwd)
for tool in dbus-run-session xvfb-run; do
    command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done
launcher=/usr/libexec/at-spi-bus-launcher
[[ -x $launcher ]] || { echo "no $launcher: skipped"; exit 77; }
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "no pyatspi: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/inner.sh" <<INNER
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1
unset QT_QPA_PLATFORM
$launcher --launch-immediately >/dev/null 2>&1 &
# The program looks for the accessibility bus once, as it starts: on a busy machine the bus may
# not be up yet, so the program is started only once the bus answers.
for _ in \$(seq 300); do
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        >/dev/null 2>&1 && break
    sleep 0.1
done
HOME="$work" XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state" \
    TKL482_PORTS='COM1=/nonexistent/tkl482-reader' "$program" DIAGNOSE >/dev/null 2>&1 &
app=\$!
/usr/bin/python3 "$here/AtSpiTree.py"
rc=\$?
kill \$app 2>/dev/null
exit \$rc
INNER
timeout 170 dbus-run-session -- xvfb-run -a -s '-screen 0 1400x1000x24' bash "$work/inner.sh" 2>/dev/null
