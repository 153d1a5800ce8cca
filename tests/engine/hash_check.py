"""hash_check.py SOURCE_DIR BUILD_DIR: the hash column against Python's own
digests. A tree holding an empty file, "abc", a file of 3 MB (three blocks
of reading and a part), a few hundred small files in directories, a name
with a comma and a ZIP archive is listed by kesranc with --hash in each of
its four algorithms; CSV read back by Python's csv module in strict mode and
JSON by its json module must give each file the digest hashlib (zlib for
CRC-32) computes of the file on disk, and directories and archive entries
none. The text, Markdown and HTML forms carry the same digest last on each
file line, and every form is byte for byte the same on one reader as on
eight, with the totals' tape and without. A link to /dev/zero, a file
that never ends, gets the digest of the size listed and the word that it
changed, on one reader and on eight, and the run ends."""
import csv
import hashlib
import io
import json
import os
import random
import re
import shutil
import subprocess
import sys
import zipfile
import zlib

SOURCE, BUILD = sys.argv[1], sys.argv[2]
WORK = os.path.join(BUILD, 'hash-check')
ROOT = os.path.join(WORK, 'root')
WIN_ROOT = 'Z:' + ROOT.replace('/', '\\')
OUT = os.path.join(WORK, 'out')
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print('FAIL:', what)


def crc32(data):
    return '%08x' % zlib.crc32(data)


ALGORITHMS = {
    'crc32': crc32,
    'md5': lambda d: hashlib.md5(d).hexdigest(),
    'sha1': lambda d: hashlib.sha1(d).hexdigest(),
    'sha256': lambda d: hashlib.sha256(d).hexdigest(),
}
# The published vectors of the empty message and of "abc", which the
# references must give too.
KNOWN = {
    'crc32': ('00000000', '352441c2'),
    'md5': ('d41d8cd98f00b204e9800998ecf8427e', '900150983cd24fb0d6963f7d28e17f72'),
    'sha1': ('da39a3ee5e6b4b0d3255bfef95601890afd80709', 'a9993e364706816aba3e25717850c26c9cd0d89d'),
    'sha256': ('e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855',
               'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad'),
}

shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(ROOT)
rnd = random.Random(19)
contents = {'empty': b'', 'abc.txt': b'abc', 'big.bin': rnd.randbytes(3 * 1024 * 1024 + 12345),
            'a, b.txt': b'comma'}
for d in range(12):
    for i in range(25):
        contents['d%02d/f%03d.dat' % (d, i)] = rnd.randbytes(rnd.randrange(0, 5000))
contents['d03/deeper/last.txt'] = b'last'
for rel, data in contents.items():
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)
with zipfile.ZipFile(os.path.join(ROOT, 'arc.zip'), 'w') as z:
    z.writestr('inside/x.txt', b'x')
with open(os.path.join(ROOT, 'arc.zip'), 'rb') as f:
    contents['arc.zip'] = f.read()
dirs = set()
for rel in contents:
    parts = rel.split('/')[:-1]
    for k in range(1, len(parts) + 1):
        dirs.add('\\'.join(parts[:k]))
files = {rel.replace('/', '\\'): data for rel, data in contents.items()}

for name, (empty, abc) in KNOWN.items():
    check(ALGORITHMS[name](b'') == empty and ALGORITHMS[name](b'abc') == abc, 'reference %s' % name)


def kesranc(*args):
    subprocess.run([os.path.join(SOURCE, 'tools', 'wine-run'), os.path.join(BUILD, 'bin', 'kesranc.exe'),
                    '-o', 'Z:' + OUT.replace('/', '\\')] + list(args) + [WIN_ROOT], check=True)
    with open(OUT, 'rb') as f:
        return f.read()


def csv_records(raw):
    try:
        rows = list(csv.reader(io.StringIO(raw.decode('utf-8-sig'), newline=''), strict=True))
    except csv.Error as e:
        check(False, 'strict csv: %s' % e)
        return [], []
    check(all(len(r) == len(rows[0]) for r in rows), 'every record has every field')
    return rows[0], [dict(zip(rows[0], r)) for r in rows[1:]]


# CSV: the hash column after the attributes, before the archive's columns.
for name, digest in ALGORITHMS.items():
    raw = kesranc('--format', 'csv', '--archives', 'zip', '--attributes', '--hash', name)
    header, records = csv_records(raw)
    check(header == ['path', 'relative_path', 'name', 'level', 'type', 'attributes', 'hash', 'archive',
                     'archive_path'], 'header %r' % header)
    got = {r['relative_path']: r['hash'] for r in records}
    want = {rel: digest(data) for rel, data in files.items()}
    want.update({rel: '' for rel in dirs})
    want.update({'arc.zip\\inside': '', 'arc.zip\\inside\\x.txt': ''})
    for rel in sorted(set(got) | set(want)):
        check(got.get(rel) == want.get(rel), '%s %r: got %r, want %r' % (name, rel, got.get(rel), want.get(rel)))
    check(got.get('empty') == KNOWN[name][0] and got.get('abc.txt') == KNOWN[name][1], '%s known vectors' % name)


# JSON: a "hash" field on files only.
def json_hashes(node, prefix, out):
    for child in node.get('contents', []):
        rel = prefix + child['name']
        if child['type'] == 'file':
            out[rel] = child.get('hash')
        else:
            check('hash' not in child, 'no hash on %r' % rel)
        json_hashes(child, rel + '\\', out)


doc = json.loads(kesranc('--format', 'json', '--archives', 'zip', '--hash', 'sha1').decode('utf-8'))
check(doc['listing']['options'].get('hash') == 'sha1', 'the record names the hash: %r' % doc['listing']['options'])
got = {}
json_hashes(doc, '', got)
want = {rel: ALGORITHMS['sha1'](data) for rel, data in files.items()}
want['arc.zip\\inside\\x.txt'] = None
check(got == want, 'JSON hashes\n  got  %r\n  want %r' % (sorted(got.items())[:5], sorted(want.items())[:5]))

# The text forms: the hash last, after the size and the attributes; the
# flat list names every file by its path, the nested forms those whose
# names are their own.
sha = {rel: ALGORITHMS['sha256'](data) for rel, data in files.items()}
LAYOUTS = {
    'text': (['--format', 'text', '--encoding', 'utf-8', '--flat'],
             r'^' + re.escape(WIN_ROOT) + r'\\([^\t]+)\t(\d+)\t[^\t]+\t([0-9a-f]*)\r$'),
    'markdown': (['--format', 'markdown'], r'^\s*- (.+?)  (\d+)  \S+  ([0-9a-f]+)\r$'),
    'html': (['--format', 'html'], r'<span class="name">([^<]+)</span><span class="size">(\d+)</span>'
             r'<span class="attributes">[^<]*</span><span class="hash">([0-9a-f]*)</span>'),
}
for form, (args, pattern) in LAYOUTS.items():
    text = kesranc(*args, '--sizes', '--attributes', '--hash', 'sha256').decode('utf-8-sig')
    found = {m.group(1): (m.group(2), m.group(3)) for m in re.finditer(pattern, text, re.M)}
    if form == 'text':
        want = {rel: (str(len(data)), sha[rel]) for rel, data in files.items()}
    else:
        want = {rel.split('\\')[-1]: (str(len(files[rel])), sha[rel])
                for rel in ('empty', 'abc.txt', 'big.bin', 'a, b.txt', 'arc.zip', 'd03\\deeper\\last.txt')}
    if form != 'text':
        found = {leaf: found.get(leaf) for leaf in want}
    check(found == want, '%s\n  got  %r\n  want %r' % (form, sorted(found.items())[:4], sorted(want.items())[:4]))

# One reader and eight give the same bytes, with the tape (totals) and without.
for args in (['--format', 'csv', '--hash', 'md5', '--sizes'],
             ['--format', 'text', '--hash', 'sha256', '--totals', '--counts', '--attributes'],
             ['--format', 'json', '--hash', 'crc32', '--archives', 'zip', '--totals']):
    one = kesranc(*args, '--threads', '1')
    eight = kesranc(*args, '--threads', '8')
    if args[1] == 'json':
        one, eight = (re.sub(rb'"volume": (?:null|\{[^}]*\})', b'', re.sub(rb'"made": "[^"]*"', b'', s, count=1), count=1)
                      for s in (one, eight))
    check(one == eight, '1 and 8 readers alike: %r' % args)
    check(len(one) > 20000, 'a listing of every file: %r' % args)

# A file that never ends: the digest of what the size listed says (none),
# marked as changed under the read, beside a file hashed as it is.
ENDLESS = os.path.join(WORK, 'endless')
os.makedirs(ENDLESS)
os.symlink('/dev/zero', os.path.join(ENDLESS, 'zero'))
with open(os.path.join(ENDLESS, 'plain.txt'), 'wb') as f:
    f.write(b'abc')
WIN_ENDLESS = 'Z:' + ENDLESS.replace('/', '\\')
for threads in ('1', '8'):
    run = subprocess.run([os.path.join(SOURCE, 'tools', 'wine-run'), os.path.join(BUILD, 'bin', 'kesranc.exe'),
                          '--format', 'csv', '--sizes', '--hash', 'sha256', '--threads', threads, WIN_ENDLESS],
                         capture_output=True, timeout=600)
    check(run.returncode == 0, 'endless file, %s readers: exit %d' % (threads, run.returncode))
    rows = list(csv.reader(io.StringIO(run.stdout.decode('utf-8-sig'), newline=''), strict=True))
    fields = {row[0].split('\\')[-1]: row[-1] for row in rows[1:] if row}
    check(fields.get('zero') == KNOWN['sha256'][0] + ' (changed)', 'endless file: %r' % fields)
    check(fields.get('plain.txt') == KNOWN['sha256'][1], 'file beside it: %r' % fields)

shutil.rmtree(WORK, ignore_errors=True)
sys.exit(1 if failures else 0)
