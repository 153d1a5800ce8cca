#!/usr/bin/env python3
"""make-gitignore.py TREE DIR: a copy of the benchmark tree TREE in DIR with
ignore files as a developer's tree has them: a .gitignore of 200 rules at the
root and 20 smaller ones in directories below. The rules are of every kind
git reads: globs of endings and names, character classes, anchored paths,
"**", directory rules, negations, escapes, comments and blank lines. Most
name nothing the tree holds, as most rules of a real file do; some leave out
a part of it (one ending, a few names, one top directory, some
subdirectories). The same TREE always gets the same files."""
import os
import random
import shutil
import sys

# What build tools, editors and systems leave behind: none of it is in the tree.
ENDINGS = ["o", "obj", "a", "lib", "so", "dll", "exe", "pdb", "ilk", "pch", "gch", "class", "jar", "pyc", "pyo",
           "swp", "swo", "bak", "orig", "rej", "tmp", "temp", "cache", "suo", "user", "sdf", "ncb", "aps", "tlog",
           "idb", "ipch", "iobj", "ipdb", "exp", "map", "lst", "d", "dep", "out", "elf", "hex", "bin", "gcda",
           "gcno", "profraw", "coverage", "lcov", "egg", "whl", "mo", "pot", "db", "sqlite", "log1", "trace",
           "dmp", "stackdump", "DS_Store", "lnk", "crdownload", "part", "iml", "ipr", "iws", "sublime-workspace"]
DIRS = ["build", "Build", "out", "bin", "obj", "Debug", "Release", "x64", "ipch", ".vs", ".vscode", ".idea",
        "node_modules", "bower_components", "__pycache__", ".mypy_cache", ".pytest_cache", ".tox", "venv", ".venv",
        "dist", "target", "coverage", ".gradle", "CMakeFiles", "_build", "deps", "packages", ".cache", "tmp"]


def root_rules(rng):
    rules = ["# Build results", ""]
    rules += ["*.%s" % e for e in ENDINGS]
    rules += ["", "# Tool folders"]
    rules += ["%s/" % d for d in DIRS]
    rules += ["", "# Anchored to the top"]
    rules += ["/%s/" % d for d in ("docs/generated", "site", "public/assets", "Dir07_*")]
    rules += ["/CMakeCache.txt", "/compile_commands.json", "/Makefile", "/config.status", "/Dir1?_*/index_sub4*/"]
    rules += ["", "# Anywhere below"]
    rules += ["**/logs/", "**/tmp/**", "src/**/*.gen.c", "**/*.min.js", "**/Thumbs.db", "third_party/**/test/"]
    rules += ["", "# Classes and escapes"]
    rules += ["*.[oa]", "*.sw[a-p]", "*~", "[Rr]eport_9*", "#*#", "\\#notes", "\\!important", ".#*", "*.[Cc]ache"]
    rules += ["", "# Data the tree keeps out, but its config"]
    rules += ["*.dat", "!config_*.dat", "!CONFIG_*.dat"]
    rules += ["", "# Generated per machine"]
    while sum(1 for r in rules if r and not r.startswith("#")) < 200:
        n = rng.randrange(1000)
        rules.append(rng.choice(["gen%03d_*.c" % n, "/vendor%03d/" % n, "cache%03d/" % n, "*.out%03d" % n,
                                 "!keep%03d.txt" % n, "build-%03d/**/*.o" % n]))
    return rules


def small_rules(rng):
    rules = ["# this folder's own", "*.log", "!README*", "tmp/", "/util_sub0*/", "*.c~"]
    rules += rng.sample(["local.cfg", "*.H.orig", "/scratch/", "Zeta_1*", "!Zeta_10*", "index_*.cpp", "*.user"], 3)
    return rules


def main():
    tree, dst = sys.argv[1], sys.argv[2]
    shutil.copytree(tree, dst)
    rng = random.Random(200)
    with open(os.path.join(dst, ".gitignore"), "w", newline="\n") as f:
        f.write("\n".join(root_rules(rng)) + "\n")
    tops = sorted(d for d in os.listdir(dst) if os.path.isdir(os.path.join(dst, d)))
    # 10 top directories and one subdirectory in each of 10 others.
    places = [os.path.join(dst, d) for d in tops[:10]]
    for d in tops[10:20]:
        subs = sorted(s for s in os.listdir(os.path.join(dst, d)) if os.path.isdir(os.path.join(dst, d, s)))
        places.append(os.path.join(dst, d, subs[0]))
    for place in places:
        with open(os.path.join(place, ".gitignore"), "w", newline="\n") as f:
            f.write("\n".join(small_rules(rng)) + "\n")


if __name__ == "__main__":
    main()
