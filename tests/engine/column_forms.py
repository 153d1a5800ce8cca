"""column_forms.py SOURCE_DIR BUILD_DIR: the size and date forms of the text
columns. A tree of files at the units' boundaries (the large ones sparse) is
listed by kesranc with --size-format human and si in the text, Markdown and
HTML forms; each size must be what GNU numfmt --round=nearest writes for the
file's size on disk, and JSON and CSV keep whole bytes. With
--date-format classic and iso, each date must be the file's time on disk in
local time by Python's clock, in that form."""
import csv
import io
import json
import os
import re
import shutil
import subprocess
import sys
import time

SOURCE, BUILD = sys.argv[1], sys.argv[2]
WORK = os.path.join(BUILD, 'column-forms')
ROOT = os.path.join(WORK, 'root')
WIN_ROOT = 'Z:' + ROOT.replace('/', '\\')
OUT = os.path.join(WORK, 'out')
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print('FAIL:', what)


SIZES = [0, 1, 999, 1000, 1023, 1024, 1536, 9949, 9950, 10188, 10189, 999499, 999500, 1047552, 1048064,
         1048575, 1048576, 6012954214, 1649267441664]

shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(ROOT)
for size in SIZES:
    with open(os.path.join(ROOT, 'f%d' % size), 'wb') as f:
        f.truncate(size)
sizes = {name: os.path.getsize(os.path.join(ROOT, name)) for name in os.listdir(ROOT)}


def kesranc(*args):
    subprocess.run([os.path.join(SOURCE, 'tools', 'wine-run'), os.path.join(BUILD, 'bin', 'kesranc.exe'),
                    '--sizes', '-o', 'Z:' + OUT.replace('/', '\\')] + list(args) + [WIN_ROOT], check=True)
    with open(OUT, 'rb') as f:
        return f.read().decode('utf-8-sig')


def numfmt(unit, size):
    return subprocess.run(['numfmt', '--to=' + unit, '--round=nearest', str(size)], check=True,
                          capture_output=True, text=True).stdout.strip()


# Each form's name and size by its own layout.
LAYOUTS = {
    'text': (['--format', 'text', '--encoding', 'utf-8'], r'^\S+(f\d+)\t(\S+)\r$'),
    'markdown': (['--format', 'markdown'], r'^- (f\d+)  (\S+)\r$'),
    'html': (['--format', 'html'], r'<span class="name">(f\d+)</span><span class="size">([^<]*)</span>'),
}
for word, unit in (('human', 'iec'), ('si', 'si'), ('bytes', None)):
    want = {name: numfmt(unit, size) if unit else str(size) for name, size in sizes.items()}
    for form, (args, pattern) in LAYOUTS.items():
        text = kesranc('--size-format', word, *args)
        got = dict(re.findall(pattern, text, re.M))
        check(got == want, '%s %s\n  got  %r\n  want %r' % (form, word, got, want))
    doc = json.loads(kesranc('--size-format', word, '--format', 'json'))
    got = {item['name']: item['size'] for item in doc['contents']}
    check(got == sizes, 'json %s keeps bytes: %r' % (word, got))
    rows = list(csv.DictReader(io.StringIO(kesranc('--size-format', word, '--format', 'csv'), newline=''),
                               strict=True))
    got = {r['name']: int(r['size']) for r in rows}
    check(got == sizes, 'csv %s keeps bytes: %r' % (word, got))

# Dates: a time of its own for each file, read back from the disk.
for i, name in enumerate(sorted(sizes)):
    stamp = time.mktime((2008, 4, 13, 10, 20, 30, 0, 0, -1)) + i * 86461
    os.utime(os.path.join(ROOT, name), (stamp, stamp))
DATE_LAYOUTS = {
    'text': (['--format', 'text', '--encoding', 'utf-8'], r'^\S+(f\d+)\t([^\t]+)\t'),
    'markdown': (['--format', 'markdown'], r'^- (f\d+)  (.+?)  '),
    'html': (['--format', 'html'], r'<span class="name">(f\d+)</span><span class="date">([^<]*)</span>'),
}
for word, form in (('classic', '%Y/%m/%d %H:%M:%S'), ('iso', '%Y-%m-%d %H:%M:%S')):
    want = {name: time.strftime(form, time.localtime(os.path.getmtime(os.path.join(ROOT, name)))) for name in sizes}
    for layout, (args, pattern) in DATE_LAYOUTS.items():
        got = dict(re.findall(pattern, kesranc('--file-dates', '--date-format', word, *args), re.M))
        check(got == want, '%s %s\n  got  %r\n  want %r' % (layout, word, got, want))
# JSON and CSV keep their own forms.
for word in ('classic', 'iso'):
    doc = json.loads(kesranc('--file-dates', '--date-format', word, '--format', 'json'))
    check(all(re.fullmatch(r'\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d', item.get('time', ''))
              for item in doc['contents']), 'json dates %s: %r' % (word, doc['contents'][:1]))
    rows = list(csv.DictReader(io.StringIO(kesranc('--file-dates', '--date-format', word, '--format', 'csv'),
                                           newline=''), strict=True))
    check(all(re.fullmatch(r'\d{4}-\d\d-\d\d \d\d:\d\d:\d\d', r['modified']) for r in rows),
          'csv dates %s' % word)

shutil.rmtree(WORK, ignore_errors=True)
sys.exit(1 if failures else 0)
