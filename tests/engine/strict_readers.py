"""strict_readers.py SOURCE_DIR BUILD_DIR: listings of awkward names read back
by independent strict readers. A tree whose root ends in " #", holding ZIP and
TAR archives with control characters, empty path components, runs of blanks,
ideographic spaces and Latin-1 names (neither UTF-8 nor CP932), is listed by
kesranc in HTML, Markdown and the CP932 text; html5lib must parse the page in
strict mode and cmark must read the Markdown into the same tree of names.
Latin-1 names are decoded by Python's own cp932 codec, which pairs a lead
byte only with a valid trail byte."""
import io
import os
import re
import shutil
import struct
import subprocess
import sys
import tarfile
import xml.etree.ElementTree as ET
import zlib

import html5lib

SOURCE, BUILD = sys.argv[1], sys.argv[2]
WORK = os.path.join(BUILD, 'strict-readers')
ROOT = os.path.join(WORK, 'end #')
WIN_ROOT = 'Z:' + ROOT.replace('/', '\\')
failures = []


def check(bOk, what):
    if not bOk:
        failures.append(what)
        print('FAIL:', what)


# ---- the tree

def write_zip(path, entries):
    """A stored ZIP; each entry (name bytes, UTF-8 flag). The names go in
    unchanged, so that no writer's idea of an encoding comes between."""
    local, central = b'', b''
    for name, utf8 in entries:
        data = b'' if name.endswith(b'/') else b'x'
        flags = 0x800 if utf8 else 0
        fields = (20, flags, 0, 0, 0x3C8D, zlib.crc32(data), len(data), len(data), len(name))
        central += struct.pack('<4sBBHHHHHIIIHHHHHII', b'PK\1\2', 20, 0, *fields, 0, 0, 0, 0, 0x20,
                               len(local)) + name
        local += struct.pack('<4sHHHHHIIIHH', b'PK\3\4', *fields, 0) + name + data
    end = struct.pack('<4sHHHHIIH', b'PK\5\6', 0, 0, len(entries), len(entries), len(central), len(local), 0)
    with open(path, 'wb') as f:
        f.write(local + central + end)


def write_tar(path, names):
    with tarfile.open(path, 'w', format=tarfile.GNU_FORMAT, encoding='latin-1') as t:
        for name in names:
            info = tarfile.TarInfo(name)
            info.size = 1
            info.mtime = 1200000000
            t.addfile(info, fileobj=io.BytesIO(b'x'))


LATIN = [b'dir/\xe9t\xe9/x.txt', b'caf\xe9.txt', b'\x83/lead.txt']
AWKWARD = [
    (b'c\x01d\x1f.txt', False), (b'cr\rx.txt', False), (b'del\x7f.txt', False),
    (b'/abs/f.txt', False), (b'a//b.txt', False), (b'after.txt', False),
    (b'two  blanks.txt', False), (b'ends in blank ', False), (b'end ##', False),
    ('\u3000lead.txt'.encode(), True), ('trail\u3000'.encode(), True), ('c1\u0085.txt'.encode(), True),
]

shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(ROOT)
with open(os.path.join(ROOT, 'plain.txt'), 'wb') as f:
    f.write(b'x')
write_zip(os.path.join(ROOT, 'awkward.zip'), AWKWARD)
write_zip(os.path.join(ROOT, 'latin.zip'), [(n, False) for n in LATIN])
write_tar(os.path.join(ROOT, 'latin.tar'), [n.decode('latin-1') for n in LATIN])


def tree_of(names):
    """The archive path tree: components in first-met order."""
    root = []
    for name in names:
        level = root
        parts = name.split('/')
        if parts[-1] == '' and len(parts) > 1:
            parts.pop()
        for part in parts:
            found = [n for n in level if n[0] == part]
            if not found:
                found = [(part, [])]
                level.append(found[0])
            level = found[0][1]
    return root


def cp932(b):
    return b.decode('cp932', 'replace')


EXPECTED = [
    ('awkward.zip', tree_of([n.decode() if u else cp932(n) for n, u in AWKWARD])),
    ('latin.tar', tree_of([cp932(n) for n in LATIN])),
    ('latin.zip', tree_of([cp932(n) for n in LATIN])),
    ('plain.txt', []),
]


def describe(tree):
    return ','.join(repr(n) + ('{' + describe(c) + '}' if c else '') for n, c in tree)


def listing(fmt, *extra, more_roots=()):
    out = os.path.join(WORK, 'out.' + fmt)
    cmd = [os.path.join(SOURCE, 'tools', 'wine-run'), os.path.join(BUILD, 'bin', 'kesranc.exe'),
           '--format', fmt, '--archives', 'zip,tar', *extra, '-o', 'Z:' + out.replace('/', '\\'), WIN_ROOT,
           *more_roots]
    subprocess.run(cmd, check=True)
    with open(out, 'rb') as f:
        return f.read()


# ---- HTML: strict html5lib

def pictures_back(s):
    return re.sub('[\u2400-\u241f\u2421]', lambda m: '\x7f' if m.group() == '\u2421' else
                  chr(ord(m.group()) - 0x2400), s)


def html_tree(ul):
    tree = []
    for li in ul.findall('li'):
        name = li.find("span[@class='name']")
        sub = li.find('ul')
        tree.append((pictures_back(name.text or ''), html_tree(sub) if sub is not None else []))
    return tree


page = listing('html')
try:
    doc = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False).parse(page)
    check(doc.find('body/h1').text == WIN_ROOT, 'HTML heading is the root')
    # C1 controls have no picture: U+FFFD stands for them.
    want = describe(EXPECTED).replace(repr('c1\u0085.txt'), repr('c1\ufffd.txt'))
    got = describe(html_tree(doc.find('body/ul')))
    check(got == want, 'HTML tree\n  got  %s\n  want %s' % (got, want))
except html5lib.html5parser.ParseError as e:
    check(False, 'html5lib strict: %s' % e)


# Two roots on one page: a section each, headed by its root, the first
# holding the same tree as the root alone.
SECOND = os.path.join(WORK, 'second & more')
os.makedirs(SECOND)
with open(os.path.join(SECOND, 'b.txt'), 'wb') as f:
    f.write(b'x')
WIN_SECOND = 'Z:' + SECOND.replace('/', '\\')
page = listing('html', more_roots=(WIN_SECOND,))
try:
    doc = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False).parse(page)
    sections = doc.findall('body/section')
    check(len(sections) == 2, 'HTML of two roots has two sections')
    check(doc.find('head/title').text == WIN_ROOT + ';' + WIN_SECOND, 'HTML of two roots is titled with both')
    check([sec.find('h1').text for sec in sections] == [WIN_ROOT, WIN_SECOND], 'HTML sections headed by their roots')
    got = describe(html_tree(sections[0].find('ul')))
    check(got == describe(EXPECTED).replace(repr('c1\u0085.txt'), repr('c1\ufffd.txt')),
          'HTML first section holds the first root\'s tree')
    check(describe(html_tree(sections[1].find('ul'))) == describe([('b.txt', [])]),
          'HTML second section holds the second root\'s tree')
except html5lib.html5parser.ParseError as e:
    check(False, 'html5lib strict, two roots: %s' % e)


# ---- Markdown: cmark

NS = '{http://commonmark.org/xml/1.0}'


def cmark(text):
    xml = subprocess.run(['cmark', '-t', 'xml'], input=text, capture_output=True, check=True).stdout
    return ET.fromstring(xml)


def text_of(node):
    return ''.join(t.text or '' for t in node if t.tag == NS + 'text')


def as_cmark_xml(s):
    """XML cannot carry controls: cmark's XML writes U+FFFD for them, and a
    CR, in a reference too, reads back as a line end."""
    return re.sub('[\x00-\x08\x0b\x0c\x0e-\x1f]', '\ufffd', s).replace('\r', '\n')


def md_tree(lst):
    tree = []
    for item in lst.findall(NS + 'item'):
        para, sub = item.find(NS + 'paragraph'), item.find(NS + 'list')
        tree.append((text_of(para) if para is not None else '(no paragraph)', md_tree(sub) if sub is not None else []))
    return tree


md = listing('markdown')
doc = cmark(md)
blocks = list(doc)
check([b.tag for b in blocks] == [NS + 'heading', NS + 'list'], 'Markdown: one heading, one list')
check(len(doc.findall('.//' + NS + 'heading')) == 1, 'Markdown: no item turned into a heading')
check(text_of(blocks[0]) == WIN_ROOT, 'Markdown heading is the root: %r' % text_of(blocks[0]))
def tree_as_cmark_xml(tree):
    return [(as_cmark_xml(n), tree_as_cmark_xml(c)) for n, c in tree]


want = describe(tree_as_cmark_xml(EXPECTED))
got = describe(tree_as_cmark_xml(md_tree(blocks[1])))
check(got == want, 'Markdown tree\n  got  %s\n  want %s' % (got, want))

# With columns, a name ends at the first two blanks of its line.
md = listing('markdown', '--sizes').decode()
names = [re.sub('^ *- ', '', line).split('  ')[0] for line in md.split('\r\n')[2:] if line]
doc = cmark('\r\n'.join('- ' + n for n in names).encode())
got = [n for n, _ in md_tree(doc.find(NS + 'list'))]


def flat(tree):
    for n, c in tree:
        yield n
        yield from flat(c)


want = [as_cmark_xml(n) for n in flat(EXPECTED)]
got = [as_cmark_xml(n) for n in got]
check(got == want, 'Markdown names before the columns\n  got  %r\n  want %r' % (got, want))


# Two roots in Markdown: a level-1 heading each, the second after the first's list.
doc = cmark(listing('markdown', more_roots=(WIN_SECOND,)))
headings = [text_of(h) for h in doc if h.tag == NS + 'heading' and h.get('level') == '1']
check(headings == [WIN_ROOT, WIN_SECOND], 'Markdown of two roots has a heading each: %r' % headings)


# ---- the CP932 text: Latin-1 names keep their levels, their bytes unchanged

text = listing('text', '--flat')
lines = text.split(b'\r\n')
check(b'\\latin.zip' in text and all(any(line.endswith(n) for line in lines) for n in LATIN),
      'flat CP932 text carries the Latin-1 names unchanged')
text = listing('text')
want = ('\u251c\u2500latin.zip\r\n\u2502  \u251c\u2500dir\r\n\u2502  \u2502  \u2514\u2500'.encode('cp932') +
        b'\xe9t\xe9\r\n' + '\u2502  \u2502      \u2514\u2500x.txt\r\n\u2502  \u251c\u2500caf'.encode('cp932') +
        b'\xe9.txt\r\n' + '\u2502  \u2514\u2500'.encode('cp932') + b'\x83\r\n' +
        '\u2502      \u2514\u2500lead.txt\r\n'.encode('cp932'))
check(want in text, 'CP932 tree of latin.zip keeps its levels')

shutil.rmtree(WORK, ignore_errors=True)
sys.exit(1 if failures else 0)
