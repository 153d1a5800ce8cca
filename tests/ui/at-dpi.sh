#!/bin/sh
# at-dpi.sh DPI PREFIX PROGRAM [ARGS...]: runs a test program under Wine in a
# prefix of its own whose display has DPI pixels per inch (made on first
# use), on the display of the test run, and ends that prefix's server after
# it. The exit status is the program's.
dpi=$1
prefix=$2
shift 2
root=$(cd "$(dirname "$0")/../.." && pwd)
export KESRAN_WINEPREFIX="$prefix"
export KESRAN_WINE_DPI="$dpi"
"$root/tools/wine-run" "$@"
status=$?
WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1
exit $status
