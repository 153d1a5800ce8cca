"""nested_budget_check.py SOURCE_DIR BUILD_DIR: the bounds of archives inside
archives, with --nested-archives, on archives made natively.

- Every byte decoded for an inner archive counts against the listing's
  budget of 1 GiB, the bytes its own streams decode too: a small ZIP holding
  a .tar.gz whose file of 1.1 GiB of zeros comes before a second entry does
  not list that entry, and its inner archive gets the line of the nesting
  limit, as it does in JSON ("not_opened": "limit").
- The budget is the listing's, not each root's: two roots, each holding a
  .tar.gz of 0.6 GiB, list whole one at a time; listed together, the second
  one's inner archive meets the limit.
- An inner archive that lies 300 MB into a solid 7z folder (made by 7z) but
  is a few hundred bytes long is listed: the budget is the bound that
  applies, not the 256 MB that an archive held in memory may take."""
import io
import json
import os
import shutil
import struct
import subprocess
import sys
import tarfile
import zipfile
import zlib

SOURCE, BUILD = sys.argv[1], sys.argv[2]
WORK = os.path.join(BUILD, 'nested-budget-check')
LIMIT_TEXT = '書庫を開いていません: 入れ子の上限を超えています'
TOO_LARGE_TEXT = '書庫を開いていません: 256 MB を超えています'
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print('FAIL:', what)


def win(path):
    return 'Z:' + path.replace('/', '\\')


def tar_header(name, size):
    info = tarfile.TarInfo(name)
    info.size = size
    info.mtime = 0
    return info.tobuf(format=tarfile.USTAR_FORMAT)


def tar_gz_with_zeros(size):
    """A .tar.gz: "zeros.bin" of size zero bytes, then "after.txt" of 3 bytes."""
    gz = zlib.compressobj(1, zlib.DEFLATED, 31)
    out = [gz.compress(tar_header('zeros.bin', size))]
    chunk = bytes(1 << 20)
    left = size
    while left:
        step = min(left, len(chunk))
        out.append(gz.compress(chunk[:step]))
        left -= step
    out.append(gz.compress(b'\0' * ((-size) % 512)))
    out.append(gz.compress(tar_header('after.txt', 3) + b'abc' + b'\0' * 509 + b'\0' * 1024))
    out.append(gz.flush())
    return b''.join(out)


def zip_holding(path, name, data):
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_STORED) as z:
        z.writestr(name, data)


def kesranc(*args):
    form = [] if '--format' in args else ['--encoding', 'utf-8']
    run = subprocess.run([os.path.join(SOURCE, 'tools', 'wine-run'), os.path.join(BUILD, 'bin', 'kesranc.exe'),
                          '--nested-archives', '--archives', 'zip,tar,7z'] + form + list(args),
                         capture_output=True, timeout=1200)
    check(run.returncode == 0, 'kesranc %r: exit %d %r' % (args, run.returncode, run.stderr[-300:]))
    return run.stdout.decode('utf-8-sig')


shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(WORK)

# One inner .tar.gz whose streams decode more than the budget.
big = os.path.join(WORK, 'big')
os.makedirs(big)
zip_holding(os.path.join(big, 'bomb.zip'), 'inner.tar.gz', tar_gz_with_zeros(1100 << 20))
text = kesranc(win(big))
check('zeros.bin' in text and 'after.txt' not in text, 'the budget stops the inner stream:\n' + text)
check(LIMIT_TEXT in text, 'the inner archive gets the limit line:\n' + text)
doc = json.loads(kesranc('--format', 'json', win(big)))
inner = doc['contents'][0]['contents'][0]
check(inner.get('not_opened') == 'limit', 'JSON marks the limit: %r' % inner)

# Two roots, each under the budget alone, over it together.
roots = []
for name in ('r1', 'r2'):
    root = os.path.join(WORK, name)
    os.makedirs(root)
    zip_holding(os.path.join(root, name + '.zip'), 'inner.tar.gz', tar_gz_with_zeros(600 << 20))
    roots.append(root)
for root in roots:
    text = kesranc(win(root))
    check('after.txt' in text and LIMIT_TEXT not in text, 'one root alone lists whole:\n' + text)
text = kesranc(win(roots[0]), win(roots[1]))
first, _, second = text.partition(win(roots[1]))
check('after.txt' in first and LIMIT_TEXT not in first, 'the first root lists whole:\n' + first)
check('after.txt' not in second and LIMIT_TEXT in second, 'the second root meets the listing\'s budget:\n' + second)

# A small inner archive 300 MB into a solid 7z folder.
solid = os.path.join(WORK, 'solid')
src = os.path.join(WORK, 'solid-src')
os.makedirs(solid)
os.makedirs(src)
with open(os.path.join(src, 'a.bin'), 'wb') as f:
    chunk = bytes(1 << 20)
    for _ in range(300):
        f.write(chunk)
zip_holding(os.path.join(src, 'b.zip'), 'deep.txt', b'deep')
subprocess.run(['7z', 'a', '-bd', '-y', '-ms=on', '-mx=1', '-mqs=off', os.path.join(solid, 'solid.7z'),
                os.path.join(src, 'a.bin'), os.path.join(src, 'b.zip')], check=True, capture_output=True)
slt = subprocess.run(['7z', 'l', '-slt', os.path.join(solid, 'solid.7z')], check=True, capture_output=True,
                     text=True).stdout
order = [line[7:] for line in slt.splitlines() if line.startswith('Path = ') and not line.endswith('.7z')]
check(order == ['a.bin', 'b.zip'], 'fixture: one solid folder, a.bin first: %r' % order)
text = kesranc(win(solid))
check('deep.txt' in text, 'the inner archive 300 MB into the folder is listed:\n' + text)
check(TOO_LARGE_TEXT not in text and LIMIT_TEXT not in text, 'and not refused:\n' + text)

shutil.rmtree(WORK, ignore_errors=True)
print('%d failures' % len(failures))
sys.exit(1 if failures else 0)
