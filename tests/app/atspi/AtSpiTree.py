"""The window's tree on the desktop's accessibility bus (AT-SPI), as a screen reader reads it:
every control has a name, and no two controls of the window are spoken alike. Run by
AtSpiTreeTest.sh inside a D-Bus session on a virtual display."""
import sys
import time

import pyatspi

CONTROLS = {"push button", "check box", "combo box", "text", "slider", "progress bar", "list",
            "entry"}
# The tab bars' own scroll buttons are the toolkit's, one pair per tab bar.
TOOLKIT = {"Scroll Left", "Scroll Right"}


def find_app():
    # Up to 90 s: a loaded machine with two cores starts the window slowly.
    for _ in range(450):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name and "TKL482" in app.name:
                return app
        time.sleep(0.2)
    return None


def labels(acc):
    out = []
    for relation in acc.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY:
            out += [relation.getTarget(i).name for i in range(relation.getNTargets())]
    return out


def spoken(acc, role):
    # A drop-down list gives its current entry as its name; the reader says its label first.
    if role == "combo box":
        return " ".join(labels(acc)) or acc.name
    return acc.name or ""


def walk(acc, out, in_combo=False):
    role = acc.getRoleName()
    if role in CONTROLS and not in_combo:
        value = None
        try:
            v = acc.queryValue()
            value = (v.minimumValue, v.maximumValue, v.currentValue)
        except NotImplementedError:
            pass
        out.append((role, spoken(acc, role), value))
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            walk(child, out, in_combo or role == "combo box")


def main():
    app = find_app()
    if app is None:
        print("TKL482 did not appear on the accessibility bus")
        return 1
    seen = []
    for window in app:
        walk(window, seen)
    failures = []
    names = {}
    for role, name, value in seen:
        if not name.strip():
            failures.append("a %s without a name" % role)
            continue
        if name in TOOLKIT:
            continue
        if name in names:
            failures.append("a %s and a %s are both spoken as %r" % (names[name], role, name))
        names[name] = role
        if role == "slider" and (value is None or value[0] != 1 or value[1] < 8):
            failures.append("the picker %r gives no range as its value: %r" % (name, value))
    for required in ("Hex Filter Mifare 1K", "Dec Filter Mifare 1K", "Enabled", "Read settings",
                     "Read card", "Progress"):
        if required not in names:
            failures.append("no control named %r" % required)
    print("%d controls on the bus" % len(seen))
    for f in failures:
        print("FAIL: " + f)
    return 1 if failures or len(seen) < 40 else 0


if __name__ == "__main__":
    sys.exit(main())
