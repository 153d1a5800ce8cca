"""injection_check.py SOURCE_DIR BUILD_DIR: names that would forge lines or
formulas. A TAR archive made by Python's tarfile holds a member whose name
carries a CR LF, a path and a tab (a forged line in a text form) and one
named as a spreadsheet formula; files on disk begin with "+", "-" and "@".
The text listing (CP932 and UTF-8, tree and flat) and the text comparison
must show the control characters quoted and escaped, each entry on one line
of its own, the other names as they are; in the CSV listing and the CSV
comparison, read by Python's csv module in strict mode, no cell may begin
with "=", "+", "-", "@", a tab or a CR, and each such name must read back
after its leading apostrophe."""
import csv
import io
import os
import shutil
import subprocess
import sys
import tarfile

SOURCE, BUILD = sys.argv[1], sys.argv[2]
WORK = os.path.join(BUILD, 'injection-check')
ROOT = os.path.join(WORK, 'root')
WIN_ROOT = 'Z:' + ROOT.replace('/', '\\')
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print('FAIL:', what)


def win(path):
    return 'Z:' + path.replace('/', '\\')


EVIL = 'evil\r\nK:\\ca\\spoof.tar\\FAKE-INJECTED.exe\t999'
SHOWN = '"evil\\r\\nK:\\\\ca\\\\spoof.tar\\\\FAKE-INJECTED.exe\\t999"'
FORMULA = "=cmd|' -C calc'!A0"

shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(ROOT)
for name in ('+plus', '-dash', '@at', 'plain'):
    with open(os.path.join(ROOT, name), 'wb') as f:
        f.write(b'x')


def make_tar(names):
    with tarfile.open(os.path.join(ROOT, 'spoof.tar'), 'w', format=tarfile.PAX_FORMAT) as tar:
        for name in names:
            info = tarfile.TarInfo(name)
            info.size = 1
            tar.addfile(info, io.BytesIO(b'x'))


def kesranc(out, *args):
    return subprocess.run([os.path.join(SOURCE, 'tools', 'wine-run'), os.path.join(BUILD, 'bin', 'kesranc.exe'),
                           '-o', win(out)] + list(args), capture_output=True)


def listing(*args):
    out = os.path.join(WORK, 'out')
    r = kesranc(out, '--archives', 'tar', '--sizes', *args, WIN_ROOT)
    check(r.returncode == 0, 'kesranc %r: %r' % (args, r.stderr))
    with open(out, 'rb') as f:
        return f.read()


make_tar(['ok.txt', EVIL, FORMULA])
ENTRIES = ['+plus', '-dash', '@at', 'plain', 'spoof.tar', 'ok.txt', SHOWN, FORMULA]

# ---- the text forms
for args, codec in ((('--encoding', 'utf-8'), 'utf-8-sig'), ((), 'cp932')):
    for flat in (False, True):
        form = '%s %s' % (codec, 'flat' if flat else 'tree')
        text = listing('--format', 'text', *(args + (('--flat',) if flat else ()))).decode(codec)
        lines = text.split('\r\n')[:-1]
        check('\r' not in text.replace('\r\n', '') and '\n' not in text.replace('\r\n', ''),
              '%s: a lone CR or LF' % form)
        check(len(lines) == 1 + len(ENTRIES), '%s: one line an entry\n%s' % (form, text))
        check(not any(l.startswith('K:') for l in lines), '%s: a forged line' % form)
        names = [l.split('\t')[0] for l in lines[1:]]
        check(any(n.endswith(SHOWN) for n in names), '%s: the name shown quoted: %r' % (form, names))
        for plain in ('+plus', '-dash', '@at', 'ok.txt', FORMULA):
            check(any(n.endswith(plain) and not n.endswith('"') for n in names),
                  '%s: %r as it is: %r' % (form, plain, names))


# ---- the CSV listing
def formula_cells(rows):
    return [c for r in rows for c in r if c[:1] in ('=', '+', '-', '@', '\t', '\r')]


rows = list(csv.reader(io.StringIO(listing('--format', 'csv').decode('utf-8-sig'), newline=''), strict=True))
check(not formula_cells(rows[1:]), 'CSV listing: formula cells %r' % formula_cells(rows[1:]))
names = [r[2] for r in rows[1:]]
for name in ('+plus', '-dash', '@at', FORMULA):
    check("'" + name in names, 'CSV listing: %r behind an apostrophe: %r' % (name, names))
check(EVIL in names and 'plain' in names, 'CSV listing: other names as they are: %r' % names)

# ---- the comparison: the archive gains both members
make_tar(['ok.txt'])
old = os.path.join(WORK, 'old.json')
r = kesranc(old, '--format', 'json', '--archives', 'tar', '--sizes', WIN_ROOT)
check(r.returncode == 0, 'old listing: %r' % r.stderr)
make_tar(['ok.txt', EVIL, FORMULA])
for fmt, codec, flat in (('text', 'cp932', False), ('text', 'cp932', True), ('csv', 'utf-8-sig', False)):
    out = os.path.join(WORK, 'diff')
    r = kesranc(out, '--compare', win(old), '--format', fmt, *(('--flat',) if flat else ()))
    check(r.returncode == 3, 'comparison %s: exit %d %r' % (fmt, r.returncode, r.stderr))
    with open(out, 'rb') as f:
        text = f.read().decode(codec)
    if fmt == 'text':
        lines = text.split('\r\n')
        check('\n' not in text.replace('\r\n', ''), 'text comparison: a lone LF')
        check(not any(l.startswith('K:') for l in lines), 'text comparison: a forged line\n' + text)
        # The flat form quotes the whole path; the tree, whose levels the
        # backslashes of the stored paths make, each name of it.
        check(any(l.startswith('+') and SHOWN[1:-1] in l for l in lines) if flat else
              any(l.strip() == '"evil\\r\\nK:"' for l in lines),
              'text comparison: the name shown quoted\n' + repr(text))
    else:
        rows = list(csv.reader(io.StringIO(text, newline=''), strict=True))
        check(not formula_cells(rows[1:]), 'CSV comparison: formula cells %r' % formula_cells(rows[1:]))
        paths = [r[1] for r in rows[1:]]
        check(any(p.endswith('\\' + FORMULA) for p in paths) and any(p.endswith(EVIL) for p in paths),
              'CSV comparison: both members: %r' % paths)

shutil.rmtree(WORK, ignore_errors=True)
if failures:
    sys.exit(1)
print('no forged line and no formula cell in any form')
