#!/bin/sh
# Makes the archives of arclist_e2e_test next to this script, each with the
# ordinary tool of its kind, from one small tree: the entries doc/,
# doc/a.txt, src/main.c, doc/b.txt, readme and 日本語.txt, in that order.
# jlha adds a directory with everything in it, so its archive has no doc/.
# tools.txt keeps what unzip, tar, lhasa and gzip list for them.
# Needs bsdtar, zip, unzip, tar, gzip, bzip2, ncompress, jlha (Java), lhasa and the
# ja_JP.UTF-8 locale (jlha then stores names in CP932). bsdtar marks the
# UTF-8 names of a.zip as such; Info-ZIP's zip stores those of z.zip unmarked.
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TZ=Asia/Tokyo LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8

cd "$work"
mkdir doc src
printf 'alpha\n' > doc/a.txt
printf 'bravo!\n' > doc/b.txt
printf 'int main(void) { return 0; }\n' > src/main.c
printf 'read me\n' > readme
printf 'nihongo\n' > 日本語.txt
printf 'a note that is not an archive\n' > notes.txt
touch -d '2008-04-13 10:20:32' doc/a.txt
touch -d '2010-12-31 23:59:58' doc/b.txt
touch -d '2009-01-02 03:04:06' src/main.c
touch -d '2008-01-01 12:00:00' readme
touch -d '2011-11-11 11:11:10' 日本語.txt
touch -d '2012-02-29 08:30:00' notes.txt
touch -d '2008-04-13 10:20:30' doc src
set -- doc/ doc/a.txt src/main.c doc/b.txt readme 日本語.txt

rm -f "$here"/*.zip "$here"/*.lzh "$here"/*.tar* "$here"/*.gz
bsdtar --format zip -n -cf "$here/a.zip" "$@"
zip -q -X "$here/z.zip" "$@"
tar --format=gnu --no-recursion --owner=0 --group=0 -cf plain.tar "$@"
gzip -9 -n -c plain.tar > "$here/c.tar.gz"
bzip2 -9 -c plain.tar > "$here/d.tar.bz2"
compress -c plain.tar > "$here/e.tar.Z"
tar --format=pax --no-recursion --owner=0 --group=0 -cf "$here/f.tar" "$@"
gzip -9 -c notes.txt > "$here/notes.txt.gz"
jlha a2q "$here/b.lzh" doc/a.txt src/main.c doc/b.txt readme 日本語.txt >/dev/null

cd "$here"
{
    for f in a.zip z.zip; do
        echo "== unzip -Z -l $f"; unzip -Z -l "$f" | sed '1d;$d'
    done
    for f in c.tar.gz d.tar.bz2 e.tar.Z f.tar; do
        echo "== tar -tvf $f"; tar -tvf "$f"
    done
    echo "== lhasa v b.lzh"; lhasa v b.lzh 2>&1 | sed '/^ Total/d'
    echo "== gzip -lN notes.txt.gz"; gzip -lN notes.txt.gz
} > tools.txt
