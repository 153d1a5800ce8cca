"""make-listings.py DIR [FILES]: two JSON listings of a tree of FILES files
(default 1,000,000) in directories of 50, written in the form kesranc
writes them (--format json --sizes --file-dates: the first record, one
entry a line), DIR/old.json and DIR/new.json, which differ in 1 % of their
entries: of every 400 files one is grown, one removed, one moved to another
directory, and one file is added beside it. With them DIR/old.flat and
DIR/new.flat, the same entries as flat lines of path, size and time, for a
line-by-line diff."""
import os
import sys

work = sys.argv[1]
files = int(sys.argv[2]) if len(sys.argv) > 2 else 1000000
PER_DIR = 50
dirs = (files + PER_DIR - 1) // PER_DIR
RECORD = ('{"listing": {"program": "KESRAN", "version": 1, "root": "Z:\\\\bench", "path": "Z:\\\\bench", '
          '"made": "2008-04-12T09:00:00Z", "columns": ["file-dates", "sizes"], "options": {"flat": false, '
          '"files": true, "dirs": true, "sort": true, "archives": [], "dirs-first": false, "sort-by": "name", '
          '"totals": false, "skip-hidden": false, "counts": false, "summary": false, "size-format": "bytes", '
          '"date-format": "classic", "created": false, "accessed": false, "attributes": false, "prune": false, '
          '"gitignore": false, "charset": "box"}, "filters": {"depth": 0, "exclude": "", "min-size": "", '
          '"max-size": "", "newer": "", "older": "", "file-limit": 0, "pattern": null}},\r\n'
          '"name": "Z:\\\\bench", "type": "directory", "contents": [\r\n')


def tree(new):
    """Each directory's files as (name, size, time), by the 1 % rule."""
    moved_in = {}
    out = []
    for d in range(dirs):
        entries = []
        for f in range(PER_DIR):
            i = d * PER_DIR + f
            if i >= files:
                break
            name, size, time = 'f%07d.dat' % i, 1000 + i % 7919, '2008-03-%02dT12:%02d:%02d' % (1 + i % 28, i % 60, i % 59)
            kind = i % 400
            if new and kind == 1:       # grown
                size += 10
            if new and kind == 2:       # removed
                continue
            if new and kind == 3:       # moved to the next directory but one
                moved_in.setdefault((d + 2) % dirs, []).append((name, size, time))
                continue
            entries.append((name, size, time))
            if new and kind == 4:       # added
                entries.append(('n%07d.dat' % i, 77, '2008-04-01T08:00:00'))
        out.append(entries)
    for d, moved in moved_in.items():
        out[d].extend(moved)
    for entries in out:
        entries.sort()
    return out


def write(name, new):
    t = tree(new)
    with open(os.path.join(work, name + '.json'), 'w', newline='') as j, \
            open(os.path.join(work, name + '.flat'), 'w', newline='') as flat:
        j.write(RECORD)
        for d, entries in enumerate(t):
            dname = 'dir%05d' % d
            j.write('  {"name": "%s", "type": "directory", "contents": [\r\n' % dname)
            for k, (n, size, time) in enumerate(entries):
                end = ',' if k + 1 < len(entries) else ''
                j.write('    {"name": "%s", "type": "file", "size": %d, "time": "%s"}%s\r\n' % (n, size, time, end))
                flat.write('Z:\\bench\\%s\\%s\t%d\t%s\r\n' % (dname, n, size, time))
            j.write('  ]}%s\r\n' % (',' if d + 1 < len(t) else ''))
        j.write(']}\r\n')


os.makedirs(work, exist_ok=True)
write('old', False)
write('new', True)
