"""csv_reader.py SOURCE_DIR BUILD_DIR: the CSV listing read back by Python's
csv module in strict mode. A tree with commas, runs of blanks, a blank at
the start and names outside CP932, holding a ZIP whose entry names carry
quotes, commas, a bare line feed and a CR LF, is listed by kesranc with
every column on; each record must parse, hold as many fields as the header,
and say what the test finds on disk and in the archive itself, the hash
column what hashlib finds."""
import csv
import hashlib
import io
import os
import re
import shutil
import subprocess
import sys
import zipfile

SOURCE, BUILD = sys.argv[1], sys.argv[2]
WORK = os.path.join(BUILD, 'csv-reader')
ROOT = os.path.join(WORK, 'root, 1')
WIN_ROOT = 'Z:' + ROOT.replace('/', '\\')
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print('FAIL:', what)


FILES = {'a, b/x.txt': b'12345', ' lead.txt': b'', 'two  blanks.txt': b'xy', '\ud55c\uae00.txt': b'k',
         'sub/\U0001f600 smile.txt': b'0123456789', 'sub/deeper/plain.txt': b'p'}
ZIP_ENTRIES = ['q"uote.txt', 'line\nbreak.txt', 'cr\r\nlf.txt', 'dir, 2/in "x".txt', 'top.txt']

shutil.rmtree(WORK, ignore_errors=True)
for rel, data in FILES.items():
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)
with zipfile.ZipFile(os.path.join(ROOT, 'arc.zip'), 'w') as z:
    for name in ZIP_ENTRIES:
        z.writestr(name, b'z' * len(name))

out = os.path.join(WORK, 'out.csv')
subprocess.run([os.path.join(SOURCE, 'tools', 'wine-run'), os.path.join(BUILD, 'bin', 'kesranc.exe'),
                '--format', 'csv', '--archives', 'zip', '--sizes', '--file-dates', '--dir-dates',
                '-o', 'Z:' + out.replace('/', '\\'), WIN_ROOT], check=True)
with open(out, 'rb') as f:
    raw = f.read()

check(raw.startswith(b'\xef\xbb\xbf'), 'a byte-order mark first')
# Every record ends in CR LF; line breaks inside quoted fields are the names' own.
quoted, ends = False, []
for i, b in enumerate(raw):
    if b == ord('"'):
        quoted = not quoted
    elif b == ord('\n') and not quoted:
        ends.append(raw[i - 1:i + 1])
check(not quoted and ends and all(e == b'\r\n' for e in ends), 'records end in CR LF')

try:
    rows = list(csv.reader(io.StringIO(raw.decode('utf-8-sig'), newline=''), strict=True))
except csv.Error as e:
    rows = [[]]
    check(False, 'strict csv: %s' % e)
header = rows[0]
want_header = ['path', 'relative_path', 'name', 'level', 'type', 'modified', 'size', 'archive', 'archive_path']
check(header == want_header, 'header %r' % header)
records = [dict(zip(header, r)) for r in rows[1:]]
check(all(len(r) == len(header) for r in rows[1:]), 'every record has every field')

# What the test finds itself: entries on disk by os.walk, in the archive by zipfile.
want = {}
for top, dirs, files in os.walk(ROOT):
    for name in dirs + files:
        rel = os.path.relpath(os.path.join(top, name), ROOT).replace('/', '\\')
        size = '' if name in dirs else str(os.path.getsize(os.path.join(top, name)))
        want[rel] = (name, str(rel.count('\\') + 1), 'directory' if name in dirs else 'file', size, '', '')
arc_level = want['arc.zip'][1]
with zipfile.ZipFile(os.path.join(ROOT, 'arc.zip')) as z:
    for info in z.infolist():
        parts = info.filename.split('/')
        for k in range(1, len(parts) + 1):
            inside = '/'.join(parts[:k])
            is_file = k == len(parts)
            rel = 'arc.zip\\' + inside.replace('/', '\\')
            want[rel] = (parts[k - 1], str(int(arc_level) + k), 'file' if is_file else 'directory',
                         str(info.file_size) if is_file else '', WIN_ROOT + '\\arc.zip', inside)

got = {r['relative_path']: (r['name'], r['level'], r['type'], r['size'], r['archive'], r['archive_path'])
       for r in records}
check(len(got) == len(records), 'one record per entry')
for rel in sorted(set(want) | set(got)):
    check(got.get(rel) == want.get(rel), '%r\n  got  %r\n  want %r' % (rel, got.get(rel), want.get(rel)))
for r in records:
    check(r['path'] == WIN_ROOT + '\\' + r['relative_path'], 'full path of %r' % r['relative_path'])
    # A directory inside an archive is a node of its path tree, with no columns.
    dated = not (r['archive'] and r['type'] == 'directory')
    check(re.fullmatch(r'\d{4}-\d\d-\d\d \d\d:\d\d:\d\d', r['modified']) is not None if dated
          else r['modified'] == '', 'date of %r: %r' % (r['relative_path'], r['modified']))

# With counts and the summary: each directory's counts by os.walk, archive
# contents not counted, and a last record of type "summary".
subprocess.run([os.path.join(SOURCE, 'tools', 'wine-run'), os.path.join(BUILD, 'bin', 'kesranc.exe'),
                '--format', 'csv', '--archives', 'zip', '--counts', '--summary',
                '-o', 'Z:' + out.replace('/', '\\'), WIN_ROOT], check=True)
with open(out, 'rb') as f:
    rows = list(csv.reader(io.StringIO(f.read().decode('utf-8-sig'), newline=''), strict=True))
header = rows[0]
check(header == ['path', 'relative_path', 'name', 'level', 'type', 'size', 'directories', 'files', 'archive',
                 'archive_path'], 'header with counts %r' % header)
records = [dict(zip(header, r)) for r in rows[1:]]
want_counts, disk = {}, {'directories': 0, 'files': 0, 'size': 0}
for top, dirs, files in os.walk(ROOT):
    disk['directories'] += len(dirs)
    disk['files'] += len(files)
    disk['size'] += sum(os.path.getsize(os.path.join(top, n)) for n in files)
    for name in dirs:
        below = list(os.walk(os.path.join(top, name)))
        rel = os.path.relpath(os.path.join(top, name), ROOT).replace('/', '\\')
        want_counts[rel] = (str(sum(len(d) for _, d, _ in below)), str(sum(len(f) for _, _, f in below)))
got_counts = {r['relative_path']: (r['directories'], r['files']) for r in records
              if r['type'] == 'directory' and not r['archive']}
check(got_counts == want_counts, 'counts\n  got  %r\n  want %r' % (got_counts, want_counts))
check(all(r['directories'] == r['files'] == '' for r in records if r['type'] == 'file' or r['archive']),
      'no counts on files and archive contents')
last = records[-1]
check([last['path'], last['relative_path'], last['name'], last['level'], last['type']] == ['', '', '', '0', 'summary'],
      'summary record %r' % last)
check((last['directories'], last['files'], last['size']) ==
      (str(disk['directories']), str(disk['files']), str(disk['size'])), 'summary figures %r, disk %r' % (last, disk))
check(all(r['type'] != 'summary' for r in records[:-1]), 'one summary record, the last')

# With the hash column: after the others and before the archive's, each
# file's SHA-256 as hashlib computes it, empty for directories and archive contents.
subprocess.run([os.path.join(SOURCE, 'tools', 'wine-run'), os.path.join(BUILD, 'bin', 'kesranc.exe'),
                '--format', 'csv', '--archives', 'zip', '--hash', 'sha256',
                '-o', 'Z:' + out.replace('/', '\\'), WIN_ROOT], check=True)
with open(out, 'rb') as f:
    rows = list(csv.reader(io.StringIO(f.read().decode('utf-8-sig'), newline=''), strict=True))
check(rows[0] == ['path', 'relative_path', 'name', 'level', 'type', 'hash', 'archive', 'archive_path'],
      'header with the hash %r' % rows[0])
got_hash = {r[1]: r[5] for r in rows[1:]}
want_hash = {rel: '' for rel in want}
for top, dirs, files in os.walk(ROOT):
    for name in files:
        with open(os.path.join(top, name), 'rb') as f:
            want_hash[os.path.relpath(os.path.join(top, name), ROOT).replace('/', '\\')] = \
                hashlib.sha256(f.read()).hexdigest()
check(got_hash == want_hash, 'hashes\n  got  %r\n  want %r' % (got_hash, want_hash))

shutil.rmtree(WORK, ignore_errors=True)
sys.exit(1 if failures else 0)
