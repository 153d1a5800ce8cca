"""compare_stream.py SOURCE_DIR BUILD_DIR: stored listings too large to keep,
streamed to kesranc --compare through a FIFO as the test writes them.
Blanks before a bad byte that lies past 4 GiB: the comparison is refused as
not JSON at that byte's own offset, in 64 bits. 2.2 GB of blanks before a
whole listing: it is read (the parser is handed one blank of a run, not all
of them to keep) and found the same as the listing stored plainly."""
import os
import select
import shutil
import subprocess
import sys
import threading

SOURCE, BUILD = sys.argv[1], sys.argv[2]
WORK = os.path.join(BUILD, 'compare-stream')
failures = []


def win(path):
    return 'Z:' + path.replace('/', '\\')


def check(ok, what):
    if not ok:
        failures.append(what)
        print('FAIL:', what)


def kesranc(*args):
    cmd = [os.path.join(SOURCE, 'tools', 'wine-run'), os.path.join(BUILD, 'bin', 'kesranc.exe'), *args]
    return subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


def feed(fd, cbBlanks, tail, proc):
    """Writes the blanks and the tail into the FIFO, held open for reading
    and writing so that kesranc never finds it without a writer; waits for
    room only while kesranc runs, so that nothing waits on a reader gone."""
    block = b' ' * (1 << 20)
    data = memoryview(b'')
    try:
        while proc.poll() is None:
            if cbBlanks == 0 and tail is None:
                break
            if not len(data):
                if cbBlanks > 0:
                    data = memoryview(block)[:min(cbBlanks, len(block))]
                    cbBlanks -= len(data)
                else:
                    data, tail = memoryview(tail), None
            try:
                data = data[os.write(fd, data):]
            except BlockingIOError:
                select.select([], [fd], [], 0.2)
        while len(data) and proc.poll() is None:
            try:
                data = data[os.write(fd, data):]
            except BlockingIOError:
                select.select([], [fd], [], 0.2)
    finally:
        os.close(fd)


def compare_streamed(cbBlanks, tail, *more):
    fifo = os.path.join(WORK, 'streamed.json')
    if os.path.exists(fifo):
        os.remove(fifo)
    os.mkfifo(fifo)
    fd = os.open(fifo, os.O_RDWR | os.O_NONBLOCK)
    proc = kesranc('--compare', win(fifo), *more)
    writer = threading.Thread(target=feed, args=(fd, cbBlanks, tail, proc), daemon=True)
    writer.start()
    out, err = proc.communicate()
    writer.join()
    return proc.returncode, out.decode('latin-1'), err.decode('latin-1')


shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(os.path.join(WORK, 'data', 'sub'))
for rel in ['a.txt', 'sub/b.txt']:
    with open(os.path.join(WORK, 'data', rel), 'wb') as f:
        f.write(b'xyz')
stored = os.path.join(WORK, 'stored.json')
check(subprocess.run([os.path.join(SOURCE, 'tools', 'wine-run'), os.path.join(BUILD, 'bin', 'kesranc.exe'),
                      '--format', 'json', '--sizes', '-o', win(stored), win(os.path.join(WORK, 'data'))]).returncode
      == 0, 'stored listing')

cbFar = 4395630633
status, out, err = compare_streamed(cbFar, b'@', win(stored))
check(status == 1, 'a bad byte past 4 GiB fails the comparison: %d %s' % (status, err))
check('not JSON, stopped at byte %d:' % cbFar in err, 'the bad byte told at its own offset: ' + err)

with open(stored, 'rb') as f:
    listing = f.read()
status, out, err = compare_streamed(2200000000, listing, win(stored))
check(status == 0, '2.2 GB of blanks before the listing: read and the same: %d %s' % (status, err))

shutil.rmtree(WORK, ignore_errors=True)
if failures:
    sys.exit(1)
print('compare_stream: all checks passed')
