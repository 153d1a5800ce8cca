#!/usr/bin/env python3
"""make-sized-tree.py DIR [TOP [SUB [FILES]]]: a tree of TOP (default 400) top-level
directories with SUB (default 49) subdirectories each, every directory holding FILES
(default 50) files: 1,000,000 files in 20,000 directories by default. The files are
sparse, of sizes from 0 to a few megabytes, and their last writes are spread over
fifteen years, so that the size and date columns differ from line to line. The same
DIR always gets the same tree."""
import os
import random
import sys

STEMS = ["readme", "Main", "util", "CONFIG", "data_set", "log-file", "Report", "index", "a", "Zeta",
         "\u5199\u771f", "\u8cc7\u6599"]
EXTS = [".txt", ".c", ".H", ".cpp", ".dat", ".log", ".jpg", ""]


def fill(directory, rng, files):
    os.makedirs(directory, exist_ok=True)
    for i in range(files):
        name = "%s_%03d%02d%s" % (rng.choice(STEMS), rng.randrange(1000), i, rng.choice(EXTS))
        path = os.path.join(directory, name.swapcase() if rng.random() < 0.5 else name)
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        os.ftruncate(fd, int(rng.expovariate(1 / 200000)))
        os.close(fd)
        t = 1100000000 + rng.randrange(15 * 365 * 86400)
        os.utime(path, (t, t))


def main():
    root = sys.argv[1]
    top, sub, files = [int(a) for a in sys.argv[2:5]] + [400, 49, 50][len(sys.argv[2:5]):]
    rng = random.Random(2027)
    for t in range(top):
        top_dir = os.path.join(root, "Dir%03d_%s" % (t, rng.choice(STEMS)))
        fill(top_dir, rng, files)
        for s in range(sub):
            fill(os.path.join(top_dir, "%s_sub%02d" % (rng.choice(STEMS), s)), rng, files)


if __name__ == "__main__":
    main()
