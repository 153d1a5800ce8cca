#!/usr/bin/env python3
"""make-hashtree.py DIR: the hashing benchmark's tree, about 1.7 GB in 3,000 files.

30 directories of 100 files each, from a few bytes to 2 MB, and a few of
40 MB among them; the content is slices of one random buffer at random
offsets, so that it is made at the disk's pace and no two files are alike.
The same DIR always gets the same tree."""
import os
import random
import sys

DIRS, FILES = 30, 100
BIG = {(3, 7), (11, 50), (22, 93)}   # (directory, file) of the 40 MB files


def main():
    root = sys.argv[1]
    rng = random.Random(19)
    pool = os.urandom(64 * 1024 * 1024)
    for d in range(DIRS):
        directory = os.path.join(root, "dir%02d" % d)
        os.makedirs(directory, exist_ok=True)
        for i in range(FILES):
            size = 40 * 1024 * 1024 if (d, i) in BIG else rng.choice([rng.randrange(0, 4096),
                                                                      rng.randrange(4096, 2 * 1024 * 1024)])
            with open(os.path.join(directory, "f%03d.bin" % i), "wb") as f:
                left = size
                while left:
                    n = min(left, len(pool) // 2)
                    start = rng.randrange(0, len(pool) - n + 1)
                    f.write(pool[start:start + n])
                    left -= n


main()
