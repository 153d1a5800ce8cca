#!/usr/bin/env python3
"""make-tree.py DIR [TOP]: the benchmark tree, 2,000 directories holding 100,000 files.

TOP (default 40) top-level directories with 49 subdirectories each; every directory holds
50 files of a few bytes with names of mixed case, digits and punctuation, so
that sorting has work to do. The same DIR always gets the same tree."""
import os
import random
import sys

TOP_DIRS, SUB_DIRS, FILES = 40, 49, 50
STEMS = ["readme", "Main", "util", "CONFIG", "data_set", "log-file", "Report", "index", "a", "Zeta"]
EXTS = [".txt", ".c", ".H", ".cpp", ".dat", ".log", ""]


def fill(directory, rng):
    os.makedirs(directory, exist_ok=True)
    for i in range(FILES):
        name = "%s_%03d%02d%s" % (rng.choice(STEMS), rng.randrange(1000), i, rng.choice(EXTS))
        if rng.random() < 0.5:
            name = name.swapcase()
        path = os.path.join(directory, "%02d-%s" % (i, name) if rng.random() < 0.3 else name)
        with open(path, "w") as f:
            f.write("x")


def main():
    root = sys.argv[1]
    top_dirs = int(sys.argv[2]) if len(sys.argv) > 2 else TOP_DIRS
    rng = random.Random(2008)
    for t in range(top_dirs):
        top = os.path.join(root, "Dir%02d_%s" % (t, rng.choice(STEMS)))
        fill(top, rng)
        for s in range(SUB_DIRS):
            fill(os.path.join(top, "%s_sub%02d" % (rng.choice(STEMS), s)), rng)


if __name__ == "__main__":
    main()
