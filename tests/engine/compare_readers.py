"""compare_readers.py SOURCE_DIR BUILD_DIR: the comparison's Markdown, HTML
and CSV read back by independent strict readers. A tree whose names Markdown
would take for markup (a leading "#", "-" or "+", "1. ", emphasis, brackets,
two blanks, a comma) is listed by kesranc in JSON; the test then adds,
removes, grows and moves files and compares. The JSON differences, read by
Python's json, must be the changes the test made; cmark must read the
Markdown, html5lib in strict mode the HTML and Python's csv module in strict
mode the CSV into the same differences, each with its mark and values, and
the Markdown and HTML must end with the summary."""
import csv
import io
import json
import os
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

import html5lib

SOURCE, BUILD = sys.argv[1], sys.argv[2]
WORK = os.path.join(BUILD, 'compare-readers')
ROOT = os.path.join(WORK, 'data #')
failures = []


def win(path):
    return 'Z:' + path.replace('/', '\\')


def check(ok, what):
    if not ok:
        failures.append(what)
        print('FAIL:', what)


def write(rel, data):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)
    os.utime(path, (1200000000, 1200000000))


def kesranc(*args):
    cmd = [os.path.join(SOURCE, 'tools', 'wine-run'), os.path.join(BUILD, 'bin', 'kesranc.exe'), *args]
    return subprocess.run(cmd).returncode


shutil.rmtree(WORK, ignore_errors=True)
for rel in ['#hash.txt', '-dash.txt', '*star*.txt', '1. list.txt', 'a  b, c.txt', '[x]_y_&.txt', 'sub/keep.txt']:
    write(rel, b'x')
old = os.path.join(WORK, 'old.json')
check(kesranc('--format', 'json', '--sizes', '--file-dates', '-o', win(old), win(ROOT)) == 0, 'old listing')

write('+plus.txt', b'12345')
os.remove(os.path.join(ROOT, '-dash.txt'))
write('*star*.txt', b'xyz')
os.rename(os.path.join(ROOT, '[x]_y_&.txt'), os.path.join(ROOT, 'sub', '[x]_y_&.txt'))

EXPECTED = {
    ('added', '+plus.txt', None), ('removed', '-dash.txt', None), ('changed', '*star*.txt', None),
    ('moved', 'sub\\[x]_y_&.txt', '[x]_y_&.txt'),
}
MARK = {'added': '+', 'removed': '-', 'changed': '*', 'moved': '>'}


def compare(fmt):
    out = os.path.join(WORK, 'out.' + fmt)
    status = kesranc('--compare', win(old), '--format', fmt, '-o', win(out), win(ROOT))
    check(status == 3, '%s: exit status 3 for listings that differ, got %d' % (fmt, status))
    with open(out, 'rb') as f:
        return f.read()


# ---- JSON: the reference the others are held against

diffs = json.loads(compare('json'))['differences']
got = {(d['kind'], d['path'], d.get('from')) for d in diffs}
check(got == EXPECTED, 'JSON differences\n  got  %r\n  want %r' % (sorted(got, key=str), sorted(EXPECTED, key=str)))
changed = [d for d in diffs if d['kind'] == 'changed']
check(changed and changed[0]['old']['size'] == 1 and changed[0]['new']['size'] == 3, 'JSON: the old and new size')
check(changed and changed[0]['old']['time'] == changed[0]['new']['time'], 'JSON: the time kept')


def item_text(d):
    """An item as the marked lists write it: mark, path, then its values."""
    text = MARK[d['kind']] + ' ' + d['path']
    if d['kind'] == 'changed':
        text += '  size 1 \u2192 3'
    elif d['kind'] == 'moved':
        text += '  \u2190 ' + d['from']
    return text


WANT_ITEMS = [item_text(d) for d in diffs]
SUMMARY = 'added 1, removed 1, changed 1, moved 1; bytes added 7, removed 1'

# ---- Markdown: cmark

NS = '{http://commonmark.org/xml/1.0}'
md = compare('markdown')
xml = subprocess.run(['cmark', '-t', 'xml'], input=md, capture_output=True, check=True).stdout
doc = ET.fromstring(xml)


def text_of(node):
    return ''.join(t.text or '' for t in node.iter() if t.tag in (NS + 'text', NS + 'code'))


blocks = list(doc)
check([b.tag for b in blocks] == [NS + 'heading', NS + 'list', NS + 'paragraph'],
      'Markdown: a heading, one list, the summary: %r' % [b.tag for b in blocks])
check(text_of(blocks[0]) == win(ROOT), 'Markdown heading is the root: %r' % text_of(blocks[0]))
items = [text_of(i) for i in blocks[1].findall(NS + 'item')]
check(all(len(list(i)) == 1 for i in blocks[1].findall(NS + 'item')), 'Markdown: each item one paragraph')
check(items == WANT_ITEMS, 'Markdown items\n  got  %r\n  want %r' % (items, WANT_ITEMS))
check(text_of(blocks[-1]) == SUMMARY, 'Markdown summary: %r' % text_of(blocks[-1]))

# ---- HTML: strict html5lib

try:
    page = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False).parse(compare('html'))
    check(page.find('body/h1').text == win(ROOT), 'HTML heading is the root')
    lis = page.findall('body/ul/li')
    got = [' '.join([li.find("span[@class='mark']").text, li.find("span[@class='name']").text]) +
           ''.join('  ' + s.text for s in li.findall('span')[2:]) for li in lis]
    check(got == WANT_ITEMS, 'HTML items\n  got  %r\n  want %r' % (got, WANT_ITEMS))
    check([li.get('class') for li in lis] == [d['kind'] for d in diffs], 'HTML items of their kinds')
    check(page.find("body/p[@class='summary']").text == SUMMARY, 'HTML summary')
except html5lib.html5parser.ParseError as e:
    check(False, 'html5lib strict: %s' % e)

# ---- CSV: Python's csv module, strict

raw = compare('csv')
check(raw.startswith(b'\xef\xbb\xbf'), 'CSV: a byte-order mark first')
try:
    rows = list(csv.reader(io.StringIO(raw[3:].decode('utf-8'), newline=''), strict=True))
    header = rows[0]
    check(header == ['kind', 'path', 'from', 'old_type', 'old_size', 'old_time', 'old_hash', 'new_type', 'new_size',
                     'new_time', 'new_hash'], 'CSV header: %r' % header)
    check(all(len(r) == len(header) for r in rows), 'CSV: every row as long as the header')
    # A cell a spreadsheet would run as a formula begins with "'" (OWASP's
    # advice): none begins with a formula's character itself.
    check(not any(c[:1] in ('=', '+', '-', '@', '\t', '\r') for r in rows[1:] for c in r),
          'CSV: a cell that a spreadsheet would take for a formula')
    unguard = lambda c: c[1:] if c[:1] == "'" and c[1:2] in ('=', '+', '-', '@', '\t', '\r') else c
    recs = [dict(zip(header, [unguard(c) for c in r])) for r in rows[1:]]
    got = {(r['kind'], r['path'], r['from'] or None) for r in recs}
    check(got == EXPECTED, 'CSV differences: %r' % got)
    for r, d in zip(recs, diffs):
        old_side = d.get('old', d) if d['kind'] != 'added' else None
        new_side = d.get('new', d) if d['kind'] != 'removed' else None
        for side, name in ((old_side, 'old'), (new_side, 'new')):
            want = [side['type'], str(side['size']), side['time']] if side else ['', '', '']
            check([r[name + '_type'], r[name + '_size'], r[name + '_time']] == want,
                  'CSV %s values of %s: %r' % (name, d['path'], r))
except csv.Error as e:
    check(False, 'csv strict: %s' % e)

shutil.rmtree(WORK, ignore_errors=True)
sys.exit(1 if failures else 0)
