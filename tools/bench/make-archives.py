#!/usr/bin/env python3
"""make-archives.py DIR: the archives of the archive benchmark.

DIR/bench.zip and DIR/bench.tar.gz hold the same tree: 1,000 directories of
100 files each (100,000 entries, and an entry of its own for every
directory), with a few dozen bytes in every file. The same DIR always gets
the same archives."""
import io
import os
import random
import sys
import tarfile
import zipfile

DIRS, FILES = 1000, 100
STAMP = (2008, 4, 13, 10, 20, 30)
MTIME = 1208049630  # 2008-04-13 01:20:30 UTC


def entries(rng):
    for d in range(DIRS):
        directory = "project/dir%03d_%s/" % (d, rng.choice(["src", "doc", "Data", "lib"]))
        yield directory, None
        for f in range(FILES):
            name = "%sfile%05d%s" % (directory, d * FILES + f, rng.choice([".c", ".h", ".txt", ""]))
            yield name, (b"line %d of a small file\n" % f) * rng.randrange(1, 4)


def write_zip(path):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in entries(random.Random(2008)):
            info = zipfile.ZipInfo(name, STAMP)
            if data is None:
                z.writestr(info, b"")
            else:
                info.compress_type = zipfile.ZIP_DEFLATED
                z.writestr(info, data)


def write_tgz(path):
    with tarfile.open(path, "w:gz", format=tarfile.GNU_FORMAT) as t:
        for name, data in entries(random.Random(2008)):
            info = tarfile.TarInfo(name.rstrip("/"))
            info.mtime = MTIME
            if data is None:
                info.type = tarfile.DIRTYPE
                info.mode = 0o755
                t.addfile(info)
            else:
                info.size = len(data)
                info.mode = 0o644
                t.addfile(info, io.BytesIO(data))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_zip(os.path.join(out, "bench.zip"))
    write_tgz(os.path.join(out, "bench.tar.gz"))


if __name__ == "__main__":
    main()
