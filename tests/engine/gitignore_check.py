"""gitignore_check.py SOURCE_DIR BUILD_DIR: --gitignore against git itself.
A repository with .gitignore files at several levels and .git/info/exclude,
their rules covering comments, blanks, negation, escaped blanks, anchors,
directory-only rules, classes and "**", and the build folders of the
standard Visual Studio ignore file ("[Dd]ebug/" and the like, rules that
begin with a class), is listed by kesranc in the flat form; what it lists
must be what git keeps: every path that
`git check-ignore` (with core.ignorecase, as on Windows) does not name,
outside the directories it names, and never .git. Names differ in case from
the rules in places, so case-insensitive matching is checked too.

Then rules that would cost a backtracking matcher exponential time or a
deep recursion ("*a*a*a*a*a*a*a*a*b" against a name of 60 "a"s, a line of
60,000 "**/") must be answered as git answers them, the run ending."""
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
                  '*.BAK\n'
                  '[Dd]ebug/\n'
                  '[Rr]elease/\n'
                  '[Oo]bj/\n'
                  '[Ll]og/\n'
                  '[Bb]in/\n'
                  '*.[Cc]ache\n'
                  '[abc].cls\n'
                  '[\n'
                  'y[\n'
                  '[!x]z.txt\n'
                  '[[:digit:]]num.txt\n'
                  '**/[Pp]ackages/*\n'
                  '!**/[Pp]ackages/build/\n'
                  'lib/**/core\n',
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
    'Debug/a.exe', 'debug/b.pdb', 'src/Release/c.dll', 'obj/d.o', 'Log/e.log', 'bin/f.bin', 'Bin.txt',
    'x.cache', 'y.Cache', 'a.cls', 'b.CLS', 'd.cls', 'ab.cls', '[', 'y[', 'y', 'az.txt', 'xz.txt', '7num.txt',
    'anum.txt', 'packages/p.nupkg', 'src/Packages/q.nupkg', 'packages/build/r.props',
    'lib/core', 'lib/xcore', 'lib/q/core', 'lib/q/r/core', 'lib/q/xcore', 'lib/qcore/k',
]

# Rules that a backtracking matcher takes exponential time or a deep
# recursion over, and names that meet them. git itself takes minutes over
# 60,000 "**/", so the run is held against git's answer for the rule that
# means the same, "**/" once.
def hostile_rules(repeat):
    return ('*a*a*a*a*a*a*a*a*b\n' + '**/' * repeat + 'deep.txt\n' + '**/' * repeat + 'z/\n'
            '*a*a*a*a*a*a*a*a*c\n')


HOSTILE_FILES = ['a' * 60, 'a' * 59 + 'b', 'a' * 40 + 'c', 'deep.txt', 'deep.txt2', 'x/deep.txt',
                 'x/y/keep.txt', 'x/y/z/k.txt', 'z/k.txt']


def make_repo(root, files, ignores, exclude):
    """A fresh repository at root holding files (one byte each) and the ignore files."""
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(root)
    subprocess.run(['git', 'init', '-q', root], check=True)
    subprocess.run(['git', '-C', root, 'config', 'core.ignorecase', 'true'], check=True)
    for rel in files:
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as f:
            f.write(b'x')
    for rel, text in ignores.items():
        with open(os.path.join(root, rel), 'w', newline='\n') as f:
            f.write(text)
    with open(os.path.join(root, '.git', 'info', 'exclude'), 'w') as f:
        f.write(exclude)


def ignored(root, rels):
    """The paths of rels that git names, asked all at once."""
    if not rels:
        return set()
    run = subprocess.run(['git', '-C', root, 'check-ignore', '--no-index', '--stdin', '-z'],
                         input='\0'.join(rels) + '\0', capture_output=True, text=True)
    if run.returncode not in (0, 1):
        sys.exit('git check-ignore failed: ' + run.stderr)
    return set(p for p in run.stdout.split('\0') if p)


def kept_by_git(root):
    """Level by level from the root: an ignored directory is not entered."""
    expected, level = set(), ['']
    while level:
        rels = []
        for d in level:
            for name in os.listdir(os.path.join(root, d)):
                if name != '.git':
                    rels.append(d + name)
        gone = ignored(root, rels)
        level = []
        for rel in rels:
            if rel in gone:
                continue
            expected.add(rel)
            if os.path.isdir(os.path.join(root, rel)):
                level.append(rel + '/')
    return expected


def check(root, label, expected, failures):
    """The flat listing of root with --gitignore, on 1 and 8 threads, against what git keeps."""
    win_root = 'Z:' + root.replace('/', '\\')
    for threads in ('1', '8'):
        run = subprocess.run([os.path.join(SOURCE, 'tools', 'wine-run'), os.path.join(BUILD, 'bin', 'kesranc.exe'),
                              '--gitignore', '--flat', '--encoding', 'utf-8', '--threads', threads, win_root],
                             capture_output=True, check=True)
        lines = run.stdout.decode('utf-8-sig').split('\r\n')
        prefix = win_root + '\\'
        got = set(line[len(prefix):].replace('\\', '/') for line in lines if line.startswith(prefix))
        for rel in sorted(expected - got):
            failures.append('%s, threads %s: git keeps %r, the listing lacks it' % (label, threads, rel))
        for rel in sorted(got - expected):
            failures.append('%s, threads %s: git ignores %r, the listing has it' % (label, threads, rel))


failures = []
make_repo(ROOT, FILES, IGNORES, EXCLUDE)
expected = kept_by_git(ROOT)
check(ROOT, 'rules', expected, failures)
# The fixture must exercise both sides: much kept, much ignored.
if len(expected) < 20 or len(expected) > 80:
    failures.append('fixture: %d paths kept' % len(expected))

hostile_root = os.path.join(WORK, 'hostile')
make_repo(hostile_root, HOSTILE_FILES, {'.gitignore': hostile_rules(1)}, '')
hostile_expected = kept_by_git(hostile_root)
with open(os.path.join(hostile_root, '.gitignore'), 'w', newline='\n') as f:
    f.write(hostile_rules(60000))
check(hostile_root, 'hostile rules', hostile_expected, failures)
# Each rule decides something: the star rules keep 60 "a"s, the others go.
for rel in ('a' * 60, 'deep.txt2', 'x/y/keep.txt'):
    if rel not in hostile_expected:
        failures.append('fixture: git does not keep %r' % rel)
for rel in ('a' * 59 + 'b', 'x/deep.txt', 'z/k.txt'):
    if rel in hostile_expected:
        failures.append('fixture: git keeps %r' % rel)

for f in failures:
    print('FAIL:', f)
print('%d paths kept by git, %d failures' % (len(expected), len(failures)))
sys.exit(1 if failures else 0)
