#!/bin/sh
# package_test.sh SOURCE BUILD32 BUILD64: tools/package's zip holds the four
# programs and the read-me alone; unzipped into a folder whose name has
# blanks and Japanese characters, each program runs from there, registers
# itself there and lists from there. Everything runs in the 64-bit build's
# prefix, which runs the 32-bit programs too, so that the 32-bit tests'
# registry is left alone.
set -e
src=$(cd "$1" && pwd)
b32=$(cd "$2" && pwd)
b64=$(cd "$3" && pwd)
work=$(mktemp -d)
export KESRAN_WINEPREFIX="$b64/wineprefix" KESRAN_WINEARCH=win64
run() { "$src/tools/wine-run" "$@"; }
cleanup() {
    run "$dest/KESRAN/64bit/kesran.exe" /unregister >/dev/null 2>&1 || true
    rm -rf "$work"
}
dest="$work/展開 した 先"
trap cleanup EXIT
fail() { printf 'package_test: %s\n' "$*" >&2; exit 1; }

version=$(sed -n 's/^set(KESRAN_VERSION "\(.*\)")$/\1/p' "$src/CMakeLists.txt")
zipfile=$("$src/tools/package" "$b32" "$b64" "$work/dist")
[ "$zipfile" = "$work/dist/KESRAN-$version.zip" ] || fail "made $zipfile"
listed=$(unzip -Z1 "$zipfile" | sort | tr '\n' ' ')
[ "$listed" = "KESRAN/32bit/kesran.exe KESRAN/32bit/kesranc.exe KESRAN/64bit/kesran.exe KESRAN/64bit/kesranc.exe KESRAN/README.html " ] ||
    fail "the zip holds: $listed"
mkdir -p "$dest"
unzip -q "$zipfile" -d "$dest"
cmp "$dest/KESRAN/32bit/kesran.exe" "$b32/bin/kesran.exe" || fail "32-bit kesran.exe differs"
cmp "$dest/KESRAN/64bit/kesranc.exe" "$b64/bin/kesranc.exe" || fail "64-bit kesranc.exe differs"

windest="Z:$(printf '%s' "$dest" | tr / '\\')"
for bits in 32 64; do
    dir="$dest/KESRAN/${bits}bit"
    windir="$windest\\KESRAN\\${bits}bit"
    out=$(run "$dir/kesranc.exe" --version | tr -d '\r')
    [ "$out" = "KESRAN $version" ] || fail "$bits-bit --version says: $out"
    # Listed from there: the unpacked folder, its programs in it.
    run "$dir/kesranc.exe" --flat "$windest\\KESRAN" >"$work/listing" || fail "$bits-bit kesranc could not list"
    iconv -f CP932 -t UTF-8 "$work/listing" | tr -d '\r' | grep -qxF "$windest\\KESRAN\\${bits}bit\\kesran.exe" ||
        fail "$bits-bit listing: $(iconv -f CP932 -t UTF-8 "$work/listing" | head -n 5)"
    run "$dir/kesran.exe" /register || fail "$bits-bit /register failed"
    cmd=$(run reg query 'HKCU\Software\Classes\Directory\shell\KESRAN\command' /ve | iconv -f CP932 -t UTF-8 | tr -d '\r')
    printf '%s' "$cmd" | grep -qF "\"$windir\\kesran.exe\" \"%1\"" || fail "$bits-bit verb: $cmd"
    run "$dir/kesran.exe" /unregister || fail "$bits-bit /unregister failed"
    if run reg query 'HKCU\Software\Classes\Directory\shell\KESRAN' >/dev/null 2>&1; then
        fail "$bits-bit: the verb is still there"
    fi
done
printf 'package: %s unpacked, run, registered and listed from %s\n' "$(basename "$zipfile")" "$dest"
