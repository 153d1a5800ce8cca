"""gitignore_check.py SOURCE_DIR BUILD_DIR: --gitignore against git itself.
A repository with .gitignore files at several levels and .git/info/exclude,
their rules covering comments, blanks, negation, escaped blanks, anchors,
directory-only rules, classes and "**", is listed by kesranc in the flat
form; what it lists must be what git keeps: every path that
`git check-ignore` (with core.ignorecase, as on Windows) does not name,
outside the directories it names, and never .git. Names differ in case from
the rules in places, so case-insensitive matching is checked too."""
import os
import shutil
import subprocess
import sys

SOURCE, BUILD = sys.argv[1], sys.argv[2]
WORK = os.path.join(BUILD, 'gitignore-check')
ROOT = os.path.join(WORK, 'repo')
WIN_ROOT = 'Z:' + ROOT.replace('/', '\\')

IGNORES = {
    '.gitignore': '# build output\n'
                  '*.o\n'
                  '\n'
                  '/build/\n'
                  'logs/\n'
                  '!keep.o\n'
                  'doc/**/*.tmp\n'
                  '**/cache\n'
                  'tail\\ \n'
                  'blank   \n'
                  '\\#hash\n'
                  'x[0-9].txt\n'
                  'q?.md\n'
                  'Sub/Only.txt\n'
                  'vendor/*\n'
                  '!vendor/keep/\n'
                  '*.BAK\n',
    'src/.gitignore': 'gen/\n'
                      '!important.o\n'
                      '/local.txt\n'
                      '*.log\n'
                      '!keep.log\n',
    'src/deep/.gitignore': '*\n'
                           '!*.c\n'
                           '!*/\n',
    'doc/.gitignore': '!*.log\n'
                      '/*.md\n'
                      'sub/exact.txt\n',
}
EXCLUDE = 'secret*\n'
FILES = [
    'a.o', 'keep.o', 'main.c', 'build/out.bin', 'src/build/kept.txt', 'logs/x.txt', 'src/logs/y.txt',
    'doc/a/b/c.tmp', 'doc/c.tmp', 'doc/notes.log', 'x/cache/f', 'cache/g', 'CACHE/h',
    'tail', 'blank', '#hash', 'x1.txt', 'x10.txt', 'xa.txt', 'q1.md', 'q12.md',
    'Sub/Only.txt', 'sub/only.txt', 'sub/ONLY.TXT.bak', 'other/Sub/Only.txt',
    'vendor/lib.c', 'vendor/keep/k.c', 'vendor/drop/d.c', 'old.bak', 'Old.Bak2',
    'src/gen/g.c', 'src/important.o', 'src/other.o', 'src/local.txt', 'src/sub/local.txt',
    'src/a.log', 'src/keep.log', 'src/deep/x.c', 'src/deep/x.h', 'src/deep/inner/y.c', 'src/deep/inner/y.txt',
    'secret.txt', 'src/secretive.c', 'plain/Secret.md',
    'doc/top.md', 'doc/sub/inner.md', 'doc/sub/exact.txt', 'doc/other/sub/exact.txt', 'doc/sub/exact.txt2',
]

shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(ROOT)
subprocess.run(['git', 'init', '-q', ROOT], check=True)
subprocess.run(['git', '-C', ROOT, 'config', 'core.ignorecase', 'true'], check=True)
for rel in FILES:
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(b'x')
for rel, text in IGNORES.items():
    with open(os.path.join(ROOT, rel), 'w', newline='\n') as f:
        f.write(text)
with open(os.path.join(ROOT, '.git', 'info', 'exclude'), 'w') as f:
    f.write(EXCLUDE)


def ignored(rels):
    """The paths of rels that git names, asked all at once."""
    if not rels:
        return set()
    run = subprocess.run(['git', '-C', ROOT, 'check-ignore', '--no-index', '--stdin', '-z'],
                         input='\0'.join(rels) + '\0', capture_output=True, text=True)
    if run.returncode not in (0, 1):
        sys.exit('git check-ignore failed: ' + run.stderr)
    return set(p for p in run.stdout.split('\0') if p)


# Level by level from the root: an ignored directory is not entered.
expected, level = set(), ['']
while level:
    rels = []
    for d in level:
        for name in os.listdir(os.path.join(ROOT, d)):
            if name != '.git':
                rels.append(d + name)
    gone = ignored(rels)
    level = []
    for rel in rels:
        if rel in gone:
            continue
        expected.add(rel)
        if os.path.isdir(os.path.join(ROOT, rel)):
            level.append(rel + '/')

failures = []
for threads in ('1', '8'):
    run = subprocess.run([os.path.join(SOURCE, 'tools', 'wine-run'), os.path.join(BUILD, 'bin', 'kesranc.exe'),
                          '--gitignore', '--flat', '--encoding', 'utf-8', '--threads', threads, WIN_ROOT],
                         capture_output=True, check=True)
    lines = run.stdout.decode('utf-8-sig').split('\r\n')
    prefix = WIN_ROOT + '\\'
    got = set(line[len(prefix):].replace('\\', '/') for line in lines if line.startswith(prefix))
    for rel in sorted(expected - got):
        failures.append('threads %s: git keeps %r, the listing lacks it' % (threads, rel))
    for rel in sorted(got - expected):
        failures.append('threads %s: git ignores %r, the listing has it' % (threads, rel))
for f in failures:
    print('FAIL:', f)
# The fixture must exercise both sides: much kept, much ignored.
if len(expected) < 20 or len(expected) > 60:
    failures.append('fixture: %d paths kept' % len(expected))
print('%d paths kept by git, %d failures' % (len(expected), len(failures)))
sys.exit(1 if failures else 0)
