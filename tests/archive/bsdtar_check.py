"""bsdtar_check.py SOURCE_DIR BUILD_DIR: archives made now by the real tools
(genisoimage, Info-ZIP zip, GNU tar, 7z) and the RAR fixtures
(fixtures/rar), listed by kesranc in the tree form as JSON and CSV and in
the flat form, against what bsdtar reads in each: every entry's path, kind,
size and date to the second (bsdtar's mtree form, times since 1970 UTC;
kesranc runs in UTC). The archives hold what bsdtar and the readers were
seen to disagree on: Rock Ridge folders relocated below 8 levels, ISO
9660:1999 names, ZIP times past 2038, GNU tar times before 1970, stored
folders with entries in them, RAR names of RAR for Unix and RAR 5 file
versions. A folder that no entry stores (its path only) has no date."""
import calendar
import csv
import io
import json
import os
import re
import shutil
import subprocess
import sys

SOURCE, BUILD = sys.argv[1], sys.argv[2]
WORK = os.path.join(BUILD, 'bsdtar-check')
ROOT = os.path.join(WORK, 'root')
WIN_ROOT = 'Z:' + ROOT.replace('/', '\\')
ENV = dict(os.environ, TZ='UTC', LC_ALL='C.UTF-8')
failures = []
UNSAID = 'unsaid'


def check(ok, what):
    if not ok:
        failures.append(what)


def run(args, cwd=None):
    subprocess.run(args, cwd=cwd, env=ENV, check=True, stdout=subprocess.DEVNULL)


def tree(base, files, dirs):
    """Files (path: (bytes, 'YYYY-MM-DD hh:mm:ss') UTC) and folders (path:
    date), the folders' dates set last."""
    for rel, (data, when) in files.items():
        path = os.path.join(base, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as f:
            f.write(data)
        run(['touch', '-d', when, path])
    for rel, when in sorted(dirs.items(), key=lambda d: -d[0].count('/')):
        os.makedirs(os.path.join(base, rel), exist_ok=True)
        run(['touch', '-d', when, os.path.join(base, rel)])


shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(ROOT)
DEEP = 'a/b/c/d/e/f/g/h/i/j'
deep_files = {
    'top.txt': (b'top\n', '2012-01-02 03:04:05'),
    'a/b/c/d/e/f/g/seven.txt': (b'7\n', '2012-01-02 03:04:07'),
    DEEP[:-2] + '/nine.txt': (b'nine\n', '2012-01-02 03:04:09'),
    DEEP + '/ten.txt': (b'ten ten\n', '2012-01-02 03:04:11'),
}
deep_dirs = {DEEP[:i]: '2011-05-%02d 10:00:00' % (i // 2 + 1) for i in range(1, len(DEEP) + 1, 2)}
deep_dirs['sub'] = '2010-10-10 10:10:10'
tree(os.path.join(WORK, 'deep'), deep_files, deep_dirs)
run(['genisoimage', '-quiet', '-R', '-o', os.path.join(ROOT, 'rock-deep.iso'), 'deep'], cwd=WORK)

level4_files = {
    'ver;1.txt': (b'version\n', '2013-02-03 04:05:06'),
    'a.b.c': (b'dots\n', '2013-02-03 04:05:08'),
    '\u65e5\u672c\u8a9e/\u30d5\u30a1\u30a4\u30eb.txt': (b'j\n', '2013-02-03 04:05:10'),
    'Mixed Case Folder/Long Name With Spaces.text': (b'long\n', '2013-02-03 04:05:12'),
}
level4_dirs = {'\u65e5\u672c\u8a9e': '2009-09-09 09:09:09', 'Mixed Case Folder': '2008-08-08 08:08:08'}
tree(os.path.join(WORK, 'level4'), level4_files, level4_dirs)
run(['genisoimage', '-quiet', '-iso-level', '4', '-o', os.path.join(ROOT, 'level4.iso'), 'level4'], cwd=WORK)

times_files = {
    'docs/late.txt': (b'after 2038\n', '2040-05-05 12:00:00'),
    'docs/inner/early.txt': (b'before 1970\n', '1960-03-04 05:06:07'),
    'docs/inner/last.txt': (b'the second before 1970\n', '1969-12-31 23:59:59'),
    'plain.txt': (b'plain\n', '2014-04-04 04:04:04'),
}
times_dirs = {'docs': '2007-07-07 07:07:07', 'docs/inner': '2006-06-06 06:06:06'}
tree(os.path.join(WORK, 'times'), times_files, times_dirs)
# Info-ZIP's extended timestamp holds the times before 1970 as it holds
# those past 2038: unsigned, as bsdtar reads them.
run(['zip', '-qr', os.path.join(ROOT, 'times.zip'), 'docs', 'plain.txt'], cwd=os.path.join(WORK, 'times'))
run(['tar', '--format=gnu', '-cf', os.path.join(ROOT, 'times.tar'), 'docs', 'plain.txt'], cwd=os.path.join(WORK, 'times'))
run(['7z', 'a', '-bd', '-y', os.path.join(ROOT, 'folders.7z'), 'docs', 'plain.txt'], cwd=os.path.join(WORK, 'times'))
# rar4.rar holds CP932 names of Windows makers, which bsdtar takes for its
# locale's (reader_rar_test checks those).
for name in ('rar5.rar', 'rar4-names.rar', 'rar5-versions.rar'):
    shutil.copy(os.path.join(SOURCE, 'tests', 'archive', 'fixtures', 'rar', name), ROOT)
ARCHIVES = sorted(os.listdir(ROOT))


def unescape(name):
    """An mtree name: \\ooo for bytes, UTF-8."""
    return re.sub(rb'\\([0-7]{3})', lambda m: bytes([int(m.group(1), 8)]), name.encode('latin-1')).decode('utf-8')


def bsdtar(archive):
    """path: (is_dir, size, time) as bsdtar reads the archive."""
    out = subprocess.run(['bsdtar', '-cf', '-', '--format=mtree', '@' + os.path.join(ROOT, archive)],
                         env=ENV, check=True, capture_output=True).stdout.decode('latin-1')
    got = {}
    for line in out.splitlines():
        if not line.startswith('./'):
            continue
        words = line.split(' ')
        keys = dict(w.split('=', 1) for w in words[1:] if '=' in w)
        path = unescape(words[0][2:])
        is_dir = keys.get('type') == 'dir'
        # 0: none that bsdtar reads (its 7z reader has no time before 1970,
        # and an entry without one shows 0); the date is not compared then.
        when = int(float(keys['time'])) if keys.get('time', '0') not in ('0', '0.0') else UNSAID
        got[path] = (is_dir, None if is_dir else int(keys.get('size', '0')), when)
    return got


def stamp(text):
    """'YYYY-MM-DD?hh:mm:ss' or '.../...' (UTC) to seconds since 1970."""
    y, mo, d, h, mi, s = map(int, re.split(r'[-/T :]', text))
    return calendar.timegm((y, mo, d, h, mi, s))


def kesranc(*args):
    return subprocess.run([os.path.join(SOURCE, 'tools', 'wine-run'), os.path.join(BUILD, 'bin', 'kesranc.exe'),
                           '--archives', 'zip,tar,7z,iso,rar', '--file-dates', '--dir-dates', '--sizes']
                          + list(args) + [WIN_ROOT],
                          env=ENV, check=True, capture_output=True).stdout.decode('utf-8-sig')


def from_json():
    listing = json.loads(kesranc('--format', 'json'))
    got = {}
    for arc in listing['contents']:
        entries = got.setdefault(arc['name'], {})
        stack = [('', c) for c in arc.get('contents', [])]
        while stack:
            parent, node = stack.pop()
            path = parent + node['name']
            is_dir = node['type'] == 'directory'
            entries[path] = (is_dir, None if is_dir else node['size'],
                             stamp(node['time']) if 'time' in node else None)
            stack += [(path + '/', c) for c in node.get('contents', [])]
    return got


def from_csv():
    rows = list(csv.DictReader(io.StringIO(kesranc('--format', 'csv'), newline=''), strict=True))
    got = {}
    for r in rows:
        if not r['archive']:
            continue
        is_dir = r['type'] == 'directory'
        got.setdefault(os.path.basename(r['archive'].replace('\\', '/')), {})[r['archive_path']] = (
            is_dir, None if is_dir else int(r['size']), stamp(r['modified']) if r['modified'] else None)
    return got


def from_flat():
    """The lines below each archive's own: path, date, size; a folder ends in "/"."""
    got, current = {}, None
    for line in kesranc('--flat', '--encoding', 'utf-8').split('\r\n'):
        cells = line.split('\t')
        if cells[0].startswith(WIN_ROOT + '\\'):
            current = got.setdefault(cells[0][len(WIN_ROOT) + 1:], {})
        elif current is not None and len(cells) == 3:
            is_dir = cells[0].endswith('/')
            current[cells[0].rstrip('/')] = (is_dir, None if is_dir else int(cells[2]),
                                             stamp(cells[1]) if cells[1] else None)
    return got


def compare(form, listing, archive, want):
    got = listing.get(archive, {})
    for path in sorted(set(want) | set(got)):
        w, g = want.get(path), got.get(path)
        if w is None and g is not None and g[0] and g[2] is None and form != 'flat':
            continue    # a folder only its entries' paths name
        if w is not None and g is not None and w[2] == UNSAID:
            w, g = w[:2], g[:2]
        check(w == g, '%s %s %r: bsdtar %r, kesranc %r' % (form, archive, path, w, g))


references = {a: bsdtar(a) for a in ARCHIVES}
for form, listing in (('json', from_json()), ('csv', from_csv()), ('flat', from_flat())):
    for archive in ARCHIVES:
        compare(form, listing, archive, references[archive])

# The references must hold what the archives were made for.
deep = references['rock-deep.iso']
check(DEEP + '/ten.txt' in deep and 'rr_moved' not in deep, 'bsdtar follows the relocated folders')
check(references['level4.iso'].get('ver;1.txt', (0, 0))[1] == 8, 'bsdtar keeps ";1" of a 1999 name')
check(references['times.zip'].get('docs/late.txt', (0, 0, 0))[2] == stamp('2040-05-05 12:00:00'),
      'the zip holds a time past 2038')
check(references['times.tar'].get('docs/inner/early.txt', (0, 0, 0))[2] == stamp('1960-03-04 05:06:07'),
      'the tar holds a time before 1970')
check(references['rar5-versions.rar'].get('bin/2to3;1') is not None, 'bsdtar names a RAR 5 version')
for archive in ('rock-deep.iso', 'level4.iso', 'times.zip', 'times.tar', 'folders.7z'):
    check(any(v[0] and v[2] is not None and any(p.startswith(k + '/') for p in references[archive])
              for k, v in references[archive].items()), archive + ' stores a dated folder with entries')
for f in failures:
    print('FAIL:', f)
print('%d archives, %d entries, %d failures' % (len(ARCHIVES), sum(len(r) for r in references.values()),
                                                len(failures)))
sys.exit(1 if failures else 0)
