#!/bin/sh
# bits_compare.sh BUILD32 BUILD64 SOURCE: the 64-bit kesranc lists the
# fixture trees and archives as the 32-bit one does, byte for byte, in every
# format of its help (text also as UTF-8). Only what two runs never share
# is set aside: the moment a listing was made and its volume, whose free
# bytes change and which a busy Wine may leave unanswered.
set -e
b32=$(cd "$1" && pwd)
b64=$(cd "$2" && pwd)
src=$(cd "$3" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

kesranc() {
    bits=$1
    shift
    if [ "$bits" = 32 ]; then
        KESRAN_WINEPREFIX="$b32/wineprefix" KESRAN_WINEARCH=win32 "$src/tools/wine-run" "$b32/bin/kesranc.exe" "$@"
    else
        KESRAN_WINEPREFIX="$b64/wineprefix" KESRAN_WINEARCH=win64 "$src/tools/wine-run" "$b64/bin/kesranc.exe" "$@"
    fi
}

winpath() {
    printf 'Z:%s' "$1" | tr / '\\'
}

formats=$(kesranc 32 --help | sed -n 's/^  --format FMT *//p' | sed 's/([^)]*)//g; s/,/ /g; s/ or / /g')
[ -n "$formats" ] || { echo "no formats in kesranc --help" >&2; exit 1; }

fix="$b64/engine-fixtures"
trees="$src/tests/archive/fixtures $src/tests/archive/e2e $fix/names $fix/dots $fix/inzip"
options="--archives lzh,zip,tar,7z,cab,iso,rar --nested-archives --sizes --file-dates --dir-dates --versions
--hash sha256 --attributes --counts --totals --summary --created"

failed=0
compared=0
for tree in $trees; do
    [ -d "$tree" ] || { echo "missing fixture: $tree" >&2; exit 1; }
    for form in $formats text-utf8; do
        set -- --format "$form"
        [ "$form" = text-utf8 ] && set -- --format text --encoding utf-8
        for bits in 32 64; do
            # shellcheck disable=SC2086
            kesranc $bits "$@" $options "$(winpath "$tree")" >"$out/$bits" 2>"$out/$bits.err" || true
            sed -i -e 's/"made": "[^"]*"/"made": ""/' -e 's/"volume": \(null\|{[^}]*}\)/"volume": -/' \
                -e 's|<p class="volume">.*</p>|<p class="volume"></p>|' "$out/$bits"
        done
        if ! cmp -s "$out/32" "$out/64" || ! cmp -s "$out/32.err" "$out/64.err"; then
            echo "differs: $form of $tree" >&2
            diff "$out/32" "$out/64" | head -n 10 >&2 || true
            diff "$out/32.err" "$out/64.err" | head -n 5 >&2 || true
            failed=1
        fi
        [ -s "$out/32" ] || { echo "empty listing: $form of $tree" >&2; failed=1; }
        compared=$((compared + 1))
    done
done
echo "$compared listings compared"
exit $failed
