#!/bin/sh
# at-dpi.sh DPI PREFIX PROGRAM [ARGS...]: runs a test program under Wine in a
# prefix of its own whose display has DPI pixels per inch (made on first
# use), on a 1280 x 1024 display of its own (so that no window of another
# prefix takes the focus), and ends the prefix's server and the display
# after it. The exit status is the program's.
dpi=$1
prefix=$2
shift 2
root=$(cd "$(dirname "$0")/../.." && pwd)
export KESRAN_WINEPREFIX="$prefix"
export KESRAN_WINE_DPI="$dpi"

dispfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dispfile" >/dev/null 2>&1 &
xvfb_pid=$!
cleanup() {
    WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1
    kill "$xvfb_pid" >/dev/null 2>&1
    rm -f "$dispfile"
}
trap cleanup EXIT INT TERM
until grep -q . "$dispfile"; do
    kill -0 "$xvfb_pid" 2>/dev/null || { echo "at-dpi.sh: Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done
export DISPLAY=":$(head -n 1 "$dispfile")"
# The prefix's server starts on this display, after any that ran before.
WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1
"$root/tools/wine-run" "$@"
exit $?
