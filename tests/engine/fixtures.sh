#!/bin/sh
# fixtures.sh setup|cleanup BUILD_DIR: what the engine tests cannot make
# quickly or at all from inside Wine.
#   big/    10,300 empty files (Wine creates files in a large directory slowly)
#   drive Q: a drive root of its own (no "." and ".." there)
#   names/  names that each output format must escape (made here: Wine's own
#           calls refuse < > " and control characters), dated, with an archive
#   drive W: a full disk: a 64 KB tmpfs filled up; left out when mounting is
#            not allowed (not root), and the test that needs it skips
#   drive V: a disk with 64 KB free (a 128 KB tmpfs half filled), the same way
#   million/ 1,200,000 empty files in one directory, on a tmpfs of its own
#            (mounted the same way; the test skips without it)
#   loops/   links back to the folder itself, to its parent and to "/"
#   manyarc/ a .tar.gz of 200,000 empty files with 99-letter names (1.5 MB),
#            whose tree of entries takes more memory than a test leaves
#   ladder/  18 folders l00..l17, each but the last with two links (a, b) to
#            the next; l17 holds one file
#   dots/    folders whose names end in dots or a blank, beside "dot"
#   ties/    names equal but for case (Wine cannot make a second one)
#   wide/    12,000 files in 200 folders of 4 levels, for walks on many threads
#   unopenable/ folders whose names Windows cannot open (* ? | < a tab, a
#            newline), each holding a file, beside one it can
#   locked/  folders and an archive with mode 000: the root, one at level 3
#            (root may read them all the same; the test that needs it skips)
#   deep/    400 levels of 10-letter names, deeper than the Unix side opens
#   inzip/   an archive with entries for the exclude list: .o files at the
#            top, in a folder, and a folder named like them
#   ondisk/  a sparse file of 16 MB holding one byte, a small file and a
#            folder with a file, for the size on disk
set -e
action=$1
build=$(cd "$2" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
fix="$build/engine-fixtures"
prefix="${KESRAN_WINEPREFIX:-$build/wineprefix}"

cleanup() {
    if [ -d "$fix/locked" ]; then chmod -R u+rwX "$fix/locked"; fi
    rm -f "$prefix/dosdevices/q:" "$prefix/dosdevices/w:" "$prefix/dosdevices/v:"
    for m in full half million; do
        if [ -d "$fix/$m" ] && mountpoint -q "$fix/$m"; then umount "$fix/$m"; fi
    done
    rm -rf "$fix"
}

make_names() {
    mkdir -p "$1/d&d's" "$1/.dot"
    printf 'abc' > "$1/d&d's/<it> \"is\".txt"
    printf '12345' > "$1/.dot/h.txt"
    printf '' > "$1/$(printf 'tab\tand\nline')"
    printf 'xy' > "$1/*star* _under_ [link](x) \`code\` #1"
    printf 'z' > "$1/- dash"
    printf 'z' > "$1/1. one"
    printf '表' > "$1/表.txt"
    (cd "$1" && mkdir -p in && printf 'q' > "in/a&b.txt" && TZ=UTC touch -d '2008-04-13 01:20:30' "in/a&b.txt" &&
     TZ=UTC zip -q -X -D p.zip "in/a&b.txt" && rm -rf in)
    find "$1" -exec env TZ=UTC touch -h -d '2008-04-13 01:20:30' {} +
}

case "$action" in
setup)
    cleanup
    KESRAN_WINEPREFIX="$prefix" "$root/tools/wine-run" cmd /c exit 0 >/dev/null 2>&1 || true
    mkdir -p "$fix/big" "$fix/root-q" "$fix/full"
    (cd "$fix/big" && seq -f 'f%05g' 0 10299 | xargs touch)
    ln -s "$fix/root-q" "$prefix/dosdevices/q:"
    make_names "$fix/names"
    mkdir -p "$fix/ondisk/sub"
    truncate -s 16M "$fix/ondisk/sparse"
    printf 'x' | dd of="$fix/ondisk/sparse" bs=1 seek=8388608 conv=notrunc 2>/dev/null
    printf 'abc' > "$fix/ondisk/plain"
    head -c 10000 /dev/zero > "$fix/ondisk/sub/zeros"
    if mount -t tmpfs -o size=64k tmpfs "$fix/full" 2>/dev/null; then
        dd if=/dev/zero of="$fix/full/fill" bs=4k 2>/dev/null || true
        ln -s "$fix/full" "$prefix/dosdevices/w:"
    fi
    mkdir -p "$fix/half" "$fix/million"
    if mount -t tmpfs -o size=128k tmpfs "$fix/half" 2>/dev/null; then
        dd if=/dev/zero of="$fix/half/fill" bs=4k count=16 2>/dev/null || true
        ln -s "$fix/half" "$prefix/dosdevices/v:"
    fi
    if mount -t tmpfs -o size=256m,nr_inodes=1400k tmpfs "$fix/million" 2>/dev/null; then
        mkdir "$fix/million/d"
        (cd "$fix/million/d" && seq -f 'f%07.0f' 0 1199999 | xargs touch)
    fi
    mkdir -p "$fix/loops/sub" "$fix/dots/dot" "$fix/dots/dot." "$fix/dots/two.." "$fix/dots/sp "
    ln -s . "$fix/loops/a"
    ln -s . "$fix/loops/b"
    ln -s .. "$fix/loops/sub/up"
    ln -s / "$fix/loops/slash"
    i=0
    while [ $i -lt 18 ]; do
        mkdir -p "$fix/ladder/l$(printf %02d $i)"
        if [ $i -lt 17 ]; then
            ln -s "../l$(printf %02d $((i + 1)))" "$fix/ladder/l$(printf %02d $i)/a"
            ln -s "../l$(printf %02d $((i + 1)))" "$fix/ladder/l$(printf %02d $i)/b"
        fi
        i=$((i + 1))
    done
    touch "$fix/ladder/l17/end"
    mkdir -p "$fix/manyarc"
    python3 -c '
import sys, tarfile
with tarfile.open(sys.argv[1], "w:gz", compresslevel=1, format=tarfile.USTAR_FORMAT) as t:
    for i in range(200000):
        info = tarfile.TarInfo("%07d" % i + "n" * 92)
        info.mtime = 0
        t.addfile(info)
' "$fix/manyarc/many.tar.gz"
    touch "$fix/dots/dot/in-dot" "$fix/dots/dot./in-dot-dot" "$fix/dots/two../in-two" "$fix/dots/sp /in-sp"
    mkdir -p "$fix/ties/Sub/In" "$fix/ties/sub/in" "$fix/ties/SUB"
    touch "$fix/ties/readme" "$fix/ties/README" "$fix/ties/ReadMe.c" "$fix/ties/readme.C" \
        "$fix/ties/Sub/a" "$fix/ties/Sub/A" "$fix/ties/Sub/In/x" "$fix/ties/sub/in/X" "$fix/ties/SUB/z"
    mkdir -p "$fix/unopenable/ok"
    touch "$fix/unopenable/ok/f"
    for n in 'a*b' 'a?b' 'a|b' 'a<b' "$(printf 'tab\tx')" "$(printf 'nl\nx')"; do
        mkdir "$fix/unopenable/$n"
        printf 'abc' > "$fix/unopenable/$n/f"
    done
    mkdir -p "$fix/locked/root" "$fix/locked/tree/a/b/locked" "$fix/locked/tree/a/b/open"
    touch "$fix/locked/root/f" "$fix/locked/tree/a/b/locked/f" "$fix/locked/tree/a/b/open/f"
    (cd "$fix/locked/tree" && printf 'q' > in.txt && zip -q -X locked.zip in.txt && rm in.txt)
    chmod 000 "$fix/locked/root" "$fix/locked/tree/a/b/locked" "$fix/locked/tree/locked.zip"
    (mkdir -p "$fix/deep" && cd "$fix/deep" && i=0 &&
     while [ $i -lt 400 ]; do mkdir dddddddddd && cd -P dddddddddd || exit 1; i=$((i + 1)); done && touch f)
    mkdir -p "$fix/inzip/src/deeper" "$fix/inzip/src/obj.o"
    touch "$fix/inzip/src/top.o" "$fix/inzip/src/keep.txt" "$fix/inzip/src/deeper/x.o" "$fix/inzip/src/deeper/y.c" \
        "$fix/inzip/src/obj.o/in.c"
    (cd "$fix/inzip/src" && zip -q -X -r ../a.zip top.o keep.txt deeper obj.o) && rm -rf "$fix/inzip/src"
    for a in 0 1 2 3 4; do
        for b in 0 1 2 3 4 5 6 7; do
            for c in 0 1 2 3 4; do
                d="$fix/wide/d$a/e$b/f$c"
                mkdir -p "$d"
                (cd "$d" && seq -f 'n%02g.txt' 0 59 | xargs touch)
            done
        done
    done
    ;;
cleanup)
    cleanup
    ;;
*)
    echo "usage: fixtures.sh setup|cleanup BUILD_DIR" >&2
    exit 2
    ;;
esac
