"""comments_check.py SOURCE_DIR BUILD_DIR: the comment, link-count and
on-disk columns in every format, read back by strict readers (json, csv in
strict mode, html5lib in strict mode, cmark). A tree made here holds
descript.ion files in CP932 and in UTF-8 with a byte-order mark (quoted names
with blanks, Japanese names, names in another case, a name that is not there,
a name after a tab), a folder without one, a tree --info style file beside
it, and hard links made with ln. Each entry's comment must be what the files
say (the folder's descript.ion winning over the --info file, a comment of
several lines joined), the
descript.ion files must not be listed, each file's link count must be what
os.stat says, and every format must give the same values; and the listing
with link counts of a larger tree is the same on one reader as on eight."""
import csv
import io
import json
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

import html5lib

SOURCE, BUILD = sys.argv[1], sys.argv[2]
WORK = os.path.join(BUILD, 'comments-check')
ROOT = os.path.join(WORK, 'root')
WIN_ROOT = 'Z:' + ROOT.replace('/', '\\')
INFO = os.path.join(WORK, 'tree.info')
OUT = os.path.join(WORK, 'out')
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print('FAIL:', what)


def put(rel, data=b'x'):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)


shutil.rmtree(WORK, ignore_errors=True)
for rel in ('with blank.txt', '日本語.txt', 'readme.txt', 'nocomment.txt', 'both.log', 'utf8/ユニコード.txt',
            'utf8/a b.txt', 'none/x.log', 'none/y.txt', 'links/a', 'links/c'):
    put(rel)
os.makedirs(os.path.join(ROOT, 'sub'))
os.link(os.path.join(ROOT, 'links/a'), os.path.join(ROOT, 'links/b'))
put('descript.ion', ('"with blank.txt" 空白のある名前\r\n日本語.txt 日本語のコメント\r\nREADME.TXT 大文字で書いた名前\r\n'
                     'gone.txt ない名前\r\nboth.log フォルダの方\r\nsub フォルダのコメント\r\n').encode('cp932') +
    # A comment of two lines as file managers after 4DOS write it.
    'multi.txt 一行目\\n二行目'.encode('cp932') + b'\x04\xc2\r\n')
put('multi.txt')
put('utf8/descript.ion', '\ufeffユニコード.txt UTF-8のコメント\n"a b.txt"\tタブの後\n'.encode('utf-8'))
with open(INFO, 'wb') as f:
    f.write('# tree --info\n*.log\n\tログ\n\tファイル\nnone/y.txt\n\tパスで\n'.encode('utf-8'))

COMMENTS = {
    'with blank.txt': '空白のある名前', '日本語.txt': '日本語のコメント', 'readme.txt': '大文字で書いた名前',
    'nocomment.txt': '', 'both.log': 'フォルダの方', 'multi.txt': '一行目 二行目', 'sub': 'フォルダのコメント',
    'utf8': '',
    'utf8\\ユニコード.txt': 'UTF-8のコメント', 'utf8\\a b.txt': 'タブの後', 'none': '', 'none\\x.log': 'ログ ファイル',
    'none\\y.txt': 'パスで', 'links': '', 'links\\a': '', 'links\\b': '', 'links\\c': '',
}
LINKS = {rel: str(os.stat(os.path.join(ROOT, rel.replace('\\', '/'))).st_nlink) for rel in COMMENTS
         if os.path.isfile(os.path.join(ROOT, rel.replace('\\', '/')))}
check(LINKS['links\\a'] == '2' and LINKS['links\\c'] == '1', 'ln made the links: %r' % LINKS)


def listing(fmt, *extra):
    subprocess.run([os.path.join(SOURCE, 'tools', 'wine-run'), os.path.join(BUILD, 'bin', 'kesranc.exe'),
                    '--format', fmt, '--comments', '--comments-file', 'Z:' + INFO.replace('/', '\\'), '--link-count',
                    '--on-disk', '-o', 'Z:' + OUT.replace('/', '\\')] + list(extra) + [WIN_ROOT], check=True)
    with open(OUT, 'rb') as f:
        return f.read()


# Each form read into {path below the root: (links, on disk, comment)}; a
# directory has no links nor on-disk value.
def from_json():
    doc = json.loads(listing('json').decode('utf-8'))
    check({'link-count', 'on-disk', 'comments'} <= set(doc['listing']['columns']),
          'JSON record names the columns: %r' % doc['listing']['columns'])
    got = {}

    def walk(entries, prefix):
        for e in entries:
            got[prefix + e['name']] = (str(e.get('links', '')), str(e.get('on_disk', '')), e.get('comment', ''))
            walk(e.get('contents', []), prefix + e['name'] + '\\')
    walk(doc['contents'], '')
    return got


def from_csv():
    text = listing('csv').decode('utf-8-sig')
    rows = list(csv.reader(io.StringIO(text, newline=''), strict=True))
    head = rows[0]
    check(head[-3:] == ['links', 'on_disk', 'comment'], 'CSV header: %r' % head)
    return {r[1]: tuple(r[-3:]) for r in rows[1:]}


def from_html():
    doc = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False).parse(listing('html'))
    got = {}

    def walk(ul, prefix):
        for li in ul.findall('li'):
            spans = {s.get('class'): s.text or '' for s in li.findall('span')}
            name = spans['name']
            got[prefix + name] = (spans.get('links', ''), spans.get('size on-disk', ''), spans.get('comment', ''))
            sub = li.find('ul')
            if sub is not None:
                walk(sub, prefix + name + '\\')
    walk(doc.find('body/ul'), '')
    return got


NS = '{http://commonmark.org/xml/1.0}'


def from_markdown():
    xml = subprocess.run(['cmark', '-t', 'xml'], input=listing('markdown'), capture_output=True,
                         check=True).stdout
    got = {}

    def walk(lst, prefix):
        for item in lst.findall(NS + 'item'):
            text = ''.join(t.text or '' for t in item.find(NS + 'paragraph') if t.tag == NS + 'text')
            parts = text.split('  ')
            name = parts[0]
            sub = item.find(NS + 'list')
            if prefix + name in LINKS:   # a file: links, on disk, then the comment if it has one
                got[prefix + name] = (parts[1], parts[2], parts[3] if len(parts) > 3 else '')
            else:
                got[prefix + name] = ('', '', parts[1] if len(parts) > 1 else '')
            if sub is not None:
                walk(sub, prefix + name + '\\')
    walk(ET.fromstring(xml).find(NS + 'list'), '')
    return got


def from_text():
    got = {}
    for line in listing('text', '--encoding', 'utf-8', '--flat', '--no-dirs').decode('utf-8-sig').split('\r\n'):
        if line:
            path, links, on_disk, *comment = line.split('\t')
            got[path[len(WIN_ROOT) + 1:]] = (links, on_disk, comment[0] if comment else '')
    return got


forms = {'json': from_json(), 'csv': from_csv(), 'html': from_html(), 'markdown': from_markdown(),
         'text': from_text()}
want = {rel: (LINKS.get(rel, ''), forms['json'].get(rel, ('', '', ''))[1], c) for rel, c in COMMENTS.items()}
for name, got in forms.items():
    expected = want if name != 'text' else {k: v for k, v in want.items() if k in LINKS}
    check(got == expected, '%s columns\n  got  %r\n  want %r' % (name, got, expected))
    check(not any(k.lower().endswith('descript.ion') for k in got), '%s lists a descript.ion' % name)
check(all(forms['json'][rel][1] for rel in LINKS), 'JSON: every file has its size on disk')

# --compare: a changed comment is a change where both listings hold the
# column, of a folder too; the link counts and sizes on disk are not
# compared; a listing without the column leaves the comments out.
stored = os.path.join(WORK, 'old.json')
win_stored = 'Z:' + stored.replace('/', '\\')
subprocess.run([os.path.join(SOURCE, 'tools', 'wine-run'), os.path.join(BUILD, 'bin', 'kesranc.exe'), '--format',
                'json', '--comments', '--link-count', '--on-disk', '-o', win_stored, WIN_ROOT], check=True)
os.link(os.path.join(ROOT, 'links/c'), os.path.join(ROOT, 'links/d'))
put('descript.ion', '"with blank.txt" 変えたコメント\r\nsub 変えたフォルダ\r\n'.encode('cp932'))


def compare(*extra):
    r = subprocess.run([os.path.join(SOURCE, 'tools', 'wine-run'), os.path.join(BUILD, 'bin', 'kesranc.exe'),
                        '--format', 'json', '--compare', win_stored] + list(extra), capture_output=True)
    check(r.returncode == 3, 'comparison exit %d: %r' % (r.returncode, r.stderr))
    return json.loads(r.stdout.decode('utf-8'))


doc = compare()
changed = {d['path']: (d['old'].get('comment', ''), d['new'].get('comment', '')) for d in doc['differences']
           if d['kind'] == 'changed'}
check(changed == {'with blank.txt': ('空白のある名前', '変えたコメント'), 'sub': ('フォルダのコメント', '変えたフォルダ'),
                  '日本語.txt': ('日本語のコメント', ''), 'readme.txt': ('大文字で書いた名前', ''),
                  'both.log': ('フォルダの方', ''), 'multi.txt': ('一行目 二行目', '')},
      'comparison: changed comments %r' % changed)
check([d['path'] for d in doc['differences'] if d['kind'] == 'added'] == ['links\\d'],
      'comparison: only the new link added: %r' % doc['differences'])
plain = os.path.join(WORK, 'plain.json')
subprocess.run([os.path.join(SOURCE, 'tools', 'wine-run'), os.path.join(BUILD, 'bin', 'kesranc.exe'), '--format',
                'json', '-o', 'Z:' + plain.replace('/', '\\'), WIN_ROOT], check=True)
doc = compare('Z:' + plain.replace('/', '\\'))
check('comments' in doc['comparison']['left-out'], 'comparison: comments left out %r' % doc['comparison'])

# The readers fetch the link counts ahead of the walk: one reader and eight
# give the same bytes, in a tree of enough folders for them to be ahead,
# each file's count what os.stat says. Links join files in different
# folders; a file two patterns match is listed twice; the file limit leaves
# some unlisted, whose sizes on disk still count in the totals.
MANY = os.path.join(WORK, 'many')
WIN_MANY = 'Z:' + MANY.replace('/', '\\')
for d in range(40):
    for f in range(25):
        path = os.path.join(MANY, 'd%02d' % d, 'sub' if f % 5 == 0 else '', 'f%02d.txt' % f)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'wb') as out:
            out.write(b'y' * (d * 100 + f))
for d in range(40):
    for f in range(d % 4):
        os.link(os.path.join(MANY, 'd%02d' % d, 'f01.txt'), os.path.join(MANY, 'd%02d' % ((d + 7) % 40), 'l%d.txt' % f))
many_links = {}
for top, _, names in os.walk(MANY):
    for name in names:
        many_links[os.path.relpath(os.path.join(top, name), MANY).replace('/', '\\')] = \
            str(os.stat(os.path.join(top, name)).st_nlink)
counts = sorted(set(many_links.values()))
check(counts == ['1', '2', '3', '4'], 'ln made the links: %r' % counts)


def many(*args):
    return subprocess.run([os.path.join(SOURCE, 'tools', 'wine-run'), os.path.join(BUILD, 'bin', 'kesranc.exe'),
                           '--link-count', '--on-disk'] + list(args) + [WIN_MANY], check=True,
                           capture_output=True).stdout


for args in (['--format', 'text', '--encoding', 'utf-8', '--flat', '--no-dirs'],
             ['--format', 'text', '--sizes', '--totals', '--counts'],
             ['--format', 'csv', '--hash', 'md5', '--pattern', 'f0*;*1.txt'],
             ['--format', 'json', '--totals', '--file-limit', '12'],
             ['--format', 'text', '--depth', '2', '--totals']):
    one = many(*args, '--threads', '1')
    eight = many(*args, '--threads', '8')
    if args[1] == 'json':
        one, eight = (re.sub(rb'"volume": (?:null|\{[^}]*\})', b'', re.sub(rb'"made": "[^"]*"', b'', s, count=1), count=1)
                      for s in (one, eight))
    check(one == eight, 'link counts on 1 and 8 readers alike: %r' % args)
    if args[-1] == '--no-dirs':
        got = {}
        for line in eight.decode('utf-8-sig').split('\r\n'):
            if line:
                path, links, _ = line.split('\t')
                got[path[len(WIN_MANY) + 1:]] = links
        check(got == many_links, 'link counts on 8 readers\n  got  %r\n  want %r' %
              (sorted(got.items())[:6], sorted(many_links.items())[:6]))

shutil.rmtree(WORK, ignore_errors=True)
if failures:
    sys.exit(1)
print('comments, link counts and sizes on disk agree in every format')
