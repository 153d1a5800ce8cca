#!/bin/sh
# fixtures.sh setup|cleanup BUILD_DIR: what the engine tests cannot make
# quickly or at all from inside Wine.
#   big/    10,300 empty files (Wine creates files in a large directory slowly)
#   drive Q: a drive root of its own (no "." and ".." there)
#   drive W: a full disk: a 64 KB tmpfs filled up; left out when mounting is
#            not allowed (not root), and the test that needs it skips
set -e
action=$1
build=$(cd "$2" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
fix="$build/engine-fixtures"
prefix="${KESRAN_WINEPREFIX:-$build/wineprefix}"

cleanup() {
    rm -f "$prefix/dosdevices/q:" "$prefix/dosdevices/w:"
    if [ -d "$fix/full" ] && mountpoint -q "$fix/full"; then umount "$fix/full"; fi
    rm -rf "$fix"
}

case "$action" in
setup)
    cleanup
    KESRAN_WINEPREFIX="$prefix" "$root/tools/wine-run" cmd /c exit 0 >/dev/null 2>&1 || true
    mkdir -p "$fix/big" "$fix/root-q" "$fix/full"
    (cd "$fix/big" && seq -f 'f%05g' 0 10299 | xargs touch)
    ln -s "$fix/root-q" "$prefix/dosdevices/q:"
    if mount -t tmpfs -o size=64k tmpfs "$fix/full" 2>/dev/null; then
        dd if=/dev/zero of="$fix/full/fill" bs=4k 2>/dev/null || true
        ln -s "$fix/full" "$prefix/dosdevices/w:"
    fi
    ;;
cleanup)
    cleanup
    ;;
*)
    echo "usage: fixtures.sh setup|cleanup BUILD_DIR" >&2
    exit 2
    ;;
esac
