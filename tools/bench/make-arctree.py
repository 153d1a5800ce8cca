#!/usr/bin/env python3
"""make-arctree.py DIR [one]: a tree of many small archives, for reading archives ahead.

100 directories, each holding three ZIP archives of 300 entries, a .tar.gz of
300 entries and 20 plain files (120,000 archive entries in all); with "one",
the same files all in DIR itself, named apart by their directory's number.
The same DIR always gets the same tree."""
import io
import os
import random
import sys
import tarfile
import zipfile

DIRS, ZIPS, ENTRIES, PLAIN = 100, 3, 300, 20
STAMP = (2008, 4, 13, 10, 20, 30)
MTIME = 1208049630  # 2008-04-13 01:20:30 UTC


def write_zip(path, rng):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for e in range(ENTRIES):
            info = zipfile.ZipInfo("dir%d/file%03d.txt" % (e % 10, e), STAMP)
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, b"x" * rng.randrange(50))


def write_tar(path, rng):
    with tarfile.open(path, "w:gz") as t:
        for e in range(ENTRIES):
            data = b"y" * rng.randrange(50)
            info = tarfile.TarInfo("sub%d/f%03d.dat" % (e % 7, e))
            info.size, info.mtime = len(data), MTIME
            t.addfile(info, io.BytesIO(data))


def main():
    rng = random.Random(2008)
    one = len(sys.argv) > 2 and sys.argv[2] == "one"
    for d in range(DIRS):
        directory = sys.argv[1] if one else os.path.join(sys.argv[1], "D%03d" % d)
        prefix = "D%03d-" % d if one else ""
        os.makedirs(directory, exist_ok=True)
        for z in range(ZIPS):
            write_zip(os.path.join(directory, "%sa%d.zip" % (prefix, z)), rng)
        write_tar(os.path.join(directory, "%st.tar.gz" % prefix), rng)
        for f in range(PLAIN):
            open(os.path.join(directory, "%splain%02d.txt" % (prefix, f)), "w").close()


if __name__ == "__main__":
    main()
