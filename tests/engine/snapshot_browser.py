"""snapshot_browser.py SOURCE_DIR BUILD_DIR: the snapshot page in a real
browser. A tree with awkward names (& # % ^ ' in files; " < >, control
characters and characters outside the BMP inside a ZIP) is listed by kesranc
as a snapshot with relative links, and as JSON with the same options. The
page's data block must hold what the JSON listing holds (names, types,
sizes, times, columns; a second tree with every column the listing has,
its catalog read back the same); html5lib parses the snapshot, the HTML
listing with links and the catalog strictly; cmark reads the Markdown links
back to the paths. Headless Chromium, driven by Selenium, opens the page: reads the tree,
opens folders, sorts, searches, follows a link, also after the tree and the
page moved together; then the same page with JavaScript off, through its
nested <details>. A catalog of two roots grows by a third and replaces one,
the other roots' bytes unchanged."""
import datetime
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import urllib.parse
import zlib

import html5lib
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

SOURCE, BUILD = sys.argv[1], sys.argv[2]
WORK = os.path.join(BUILD, 'snapshot-browser')
ROOT = os.path.join(WORK, 'place', 'tree')
OUT = os.path.join(WORK, 'place', 'out')
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print('FAIL:', what)


def win(path):
    return 'Z:' + path.replace('/', '\\')


def write_zip(path, names):
    """A stored ZIP of UTF-8 names, each holding one byte."""
    local, central = b'', b''
    for name in names:
        raw = name.encode('utf-8')
        data = b'' if name.endswith('/') else b'z'
        fields = (20, 0x800, 0, 0, 0x3C8D, zlib.crc32(data), len(data), len(data), len(raw))
        central += struct.pack('<4sBBHHHHHIIIHHHHHII', b'PK\1\2', 20, 0, *fields, 0, 0, 0, 0, 0x20,
                               len(local)) + raw
        local += struct.pack('<4sHHHHHIIIHH', b'PK\3\4', *fields, 0) + raw + data
    end = struct.pack('<4sHHHHIIH', b'PK\5\6', 0, 0, len(names), len(names), len(central), len(local), 0)
    with open(path, 'wb') as f:
        f.write(local + central + end)


FILES = {
    'a.txt': b'hello a',
    "amp & hash # pct % caret ^ apos '.txt": b'awkward',
    'sub/deep/d.txt': b'dd',
    'sub/big.bin': b'x' * 5000,
    'sub/mid.bin': b'x' * 300,
    '\U0001D11E clef.txt': b'clef',
    '\u65e5\u672c.txt': b'nihon',
    'blank name/in space.txt': b'sp',
}
ZIP_NAMES = ['q"uote.txt', '<lt>.txt', 'gt>.txt', 'ctl\x01\x1f.txt', 'emoji \U0001F600.txt', 'in/side.txt']

shutil.rmtree(WORK, ignore_errors=True)
for rel, data in FILES.items():
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)
    os.utime(path, (1200000000, 1200000000 + len(data)))
write_zip(os.path.join(ROOT, 'arc.zip'), ZIP_NAMES)
os.makedirs(OUT)


def kesranc(*args):
    cmd = [os.path.join(SOURCE, 'tools', 'wine-run'), os.path.join(BUILD, 'bin', 'kesranc.exe'), *args]
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)


OPTS = ['--sizes', '--file-dates', '--dir-dates', '--totals', '--archives', 'zip']


def listing(fmt, name, *extra):
    out = os.path.join(OUT, name)
    r = kesranc('--format', fmt, *OPTS, *extra, '-o', win(out), win(ROOT))
    check(r.returncode == 0, '%s: kesranc failed: %r' % (name, r.stderr[-300:]))
    with open(out, 'rb') as f:
        return f.read()


def strict_html(data, what):
    try:
        html5lib.HTMLParser(strict=True).parse(data)
        return True
    except Exception as e:  # html5lib raises ParseError with the position
        check(False, '%s: html5lib: %s' % (what, e))
        return False


def blocks(page):
    text = page.decode('utf-8')
    return [json.loads(m) for m in
            re.findall(r'<script type="application/json" class="kesran-data">(.*?)</script>', text, re.S)]


# ---- the data block against the JSON listing

page = listing('snapshot', 'page.html', '--links', 'relative')
js = json.loads(listing('json', 'listing.json'))
strict_html(page, 'snapshot')
data = blocks(page)
check(len(data) == 1, 'one data block per root')
check(0 <= page.find(b'<script>') < page.find(b'<!--kesran-root-->'),
      'the viewer before the sections: it starts on the first root before the rest is parsed')
d = data[0]
check(d['listing']['root'] == js['listing']['root'], 'the block holds the JSON listing first record')
check(set(d['listing']) == set(js['listing']), 'the same record members')
vol = d['listing']['volume']
check(vol is None or set(vol) == {'label', 'serial', 'filesystem', 'total', 'free'}, 'volume members')
check('volume' in js['listing'], 'the JSON record holds the volume')
COLS = {'size', 'time'}
check(set(d['columns']) == COLS, 'columns of the data: %r' % d['columns'])


def as_json_time(t):
    return (datetime.datetime(1970, 1, 1) + datetime.timedelta(seconds=t)).strftime('%Y-%m-%dT%H:%M:%S')


TIMES = {'time', 'created', 'accessed'}


def compare_entries(blk, entries, contents, where, moving=()):
    """The block's entries against the JSON listing's; a column of moving
    (the access time, which each run's reading moves on) only where present."""
    check(len(entries) == len(contents), '%s: %d entries, JSON %d' % (where, len(entries), len(contents)))
    ncol = len(blk['columns'])
    for e, j in zip(entries, contents):
        name = e[0]
        here = where + '/' + repr(name)
        check(name == j.get('name'), '%s: name, JSON %r' % (here, j.get('name')))
        check(('directory' if e[1] & 1 else 'file') == j.get('type'), here + ': type')
        check(bool(e[1] & 8) == bool(j.get('incomplete')), here + ': incomplete')
        for i, col in enumerate(blk['columns']):
            v = e[2 + i]
            jv = j.get(col)
            if col in TIMES and v is not None:
                v = as_json_time(v)
            if col in moving:
                check((v is None) == (jv is None), '%s: %s %r, JSON %r' % (here, col, v, jv))
            else:
                check(v == jv, '%s: %s %r, JSON %r' % (here, col, v, jv))
        kids = e[2 + ncol] if len(e) > 2 + ncol else None
        check((kids is not None) == ('contents' in j), here + ': contents')
        if kids is not None and 'contents' in j:
            compare_entries(blk, kids, j['contents'], here, moving)


compare_entries(d, d['tree'], js['contents'], 'root')
check(d.get('size') == js.get('size'), 'the root total')


def names_of(entries, ncol, out):
    for e in entries:
        if not e[1] & 2:
            out.append(e[0])
        if len(e) > 2 + ncol:
            names_of(e[2 + ncol], ncol, out)
    return out


ALL_NAMES = names_of(d['tree'], len(d['columns']), [])
for n in ZIP_NAMES:
    check(n.rstrip('/').split('/')[-1] in ALL_NAMES, 'archive entry %r in the data' % n)
check('\U0001D11E clef.txt' in ALL_NAMES, 'a name outside the BMP')

# ---- every column of the listing, the column table's last ones included: a
# hard link, a descript.ion (CP932) with a file's and a folder's comment
COLROOT = os.path.join(WORK, 'columns')
os.makedirs(os.path.join(COLROOT, 'folder'))
for rel, data in (('one.txt', b'1'), ('three.txt', b'333'), ('folder/in.txt', b'22')):
    with open(os.path.join(COLROOT, rel), 'wb') as f:
        f.write(data)
os.link(os.path.join(COLROOT, 'three.txt'), os.path.join(COLROOT, 'folder', 'twin.txt'))
with open(os.path.join(COLROOT, 'descript.ion'), 'wb') as f:
    f.write('one.txt \u4e00\u756a <b>&\r\nfolder \u30d5\u30a9\u30eb\u30c0\r\n'.encode('cp932'))
COL_OPTS = ['--sizes', '--file-dates', '--dir-dates', '--totals', '--counts', '--summary', '--versions', '--created',
            '--accessed', '--attributes', '--hash', 'sha1', '--link-count', '--on-disk', '--comments']


def columns_listing(fmt, name):
    out = os.path.join(OUT, name)
    r = kesranc('--format', fmt, *COL_OPTS, '-o', win(out), win(COLROOT))
    check(r.returncode == 0, '%s: kesranc failed: %r' % (name, r.stderr[-300:]))
    with open(out, 'rb') as f:
        return f.read()


col_page = columns_listing('snapshot', 'columns.html')
col_js = json.loads(columns_listing('json', 'columns.json'))
strict_html(col_page, 'snapshot with every column')
cd = blocks(col_page)[0]
ALL_COLS = ['size', 'directories', 'files', 'time', 'version', 'created', 'accessed', 'attributes', 'hash', 'links',
            'on_disk', 'comment']
check(cd['columns'] == ALL_COLS, 'every column in the data, in the JSON order: %r' % cd['columns'])
compare_entries(cd, cd['tree'], col_js[0]['contents'], 'columns', {'accessed'})
check(cd.get('summary') == {k: col_js[1][k] for k in ('directories', 'files', 'size')}, 'the summary')
by_name = {e[0]: e for e in cd['tree']}
check(by_name['three.txt'][2 + ALL_COLS.index('links')] == 2, 'the hard link counted')
check(by_name['one.txt'][2 + ALL_COLS.index('comment')] == '\u4e00\u756a <b>&', "a file's comment")
check(by_name['folder'][2 + ALL_COLS.index('comment')] == '\u30d5\u30a9\u30eb\u30c0', "a folder's comment")
check('descript.ion' not in by_name, 'the descript.ion itself not listed')
static = col_page.decode('utf-8').split('<div class="details">')[1]
for cls, text in (('links', '2'), ('comment', '\u4e00\u756a &lt;b&gt;&amp;'), ('on-disk', ''), ('hash', ''),
                  ('attributes', 'A'), ('counts', ''), ('created', ''), ('accessed', '')):
    check(re.search(r'<span class="c %s">%s' % (cls, re.escape(text)), static),
          'the no-script view holds the %s column' % cls)
# The catalog reads every column back: compared with the tree, it is the same.
COLCAT = os.path.join(OUT, 'columns-catalog.html')
r = kesranc('--append', win(COLCAT), *[o for o in COL_OPTS if o != '--accessed'], win(COLROOT))
check(r.returncode == 0, 'a catalog with every column: %r' % r.stderr[-300:])
r = kesranc('--compare', win(COLCAT))
check(r.returncode == 0, 'the catalog with every column, compared: %r' % r.stdout[-300:])
with open(os.path.join(COLROOT, 'descript.ion'), 'ab') as f:
    f.write('three.txt \u4e09\r\n'.encode('cp932'))
r = kesranc('--compare', win(COLCAT))
check(r.returncode == 3 and b'three.txt' in r.stdout, 'a new comment shows against the catalog: %r' % r.stdout[-300:])

# ---- links: HTML and Markdown, decoded back to the paths


def decode_link(href, base_dir):
    """A link's path: a file URL's, or a relative one's from the page's folder."""
    if href.startswith('file:///'):
        p = urllib.parse.unquote(href[8:], errors='strict')
        return p[2:] if re.match(r'^[A-Za-z]:', p) else p
    return os.path.normpath(os.path.join(base_dir, urllib.parse.unquote(href, errors='strict')))


html = listing('html', 'links.html', '--links', 'relative')
strict_html(html, 'HTML with links')
hrefs = re.findall(rb'<a href="([^"]*)">', html)
check(len(hrefs) > 10, 'HTML links written')
for h in hrefs:
    path = decode_link(h.decode(), OUT)
    check(os.path.exists(path), 'HTML relative link resolves: %r' % h)
plain = listing('html', 'plain.html')
check(b'<a ' not in plain and b'href' not in plain, 'no links by default')

absolute = listing('markdown', 'links.md', '--links', 'absolute')
ast = subprocess.run(['cmark', '--to', 'xml'], input=absolute, stdout=subprocess.PIPE, check=True).stdout.decode()
dests = [urllib.parse.unquote(x) for x in re.findall(r'<link destination="([^"]*)"', ast)]
dests = [re.sub('&quot;', '"', re.sub('&amp;', '&', x)) for x in dests]
check(len(dests) > 10, 'Markdown links read by cmark: %d' % len(dests))
for dest in dests:
    check(dest.startswith('file:///Z:/'), 'absolute file URL %r' % dest)
    check(os.path.exists(decode_link(dest, OUT)), 'Markdown link decodes to the path: %r' % dest)
for name in FILES:
    enc = urllib.parse.quote(name, safe='/')
    check(any(x.endswith(urllib.parse.unquote(enc)) for x in dests), 'Markdown link of %r' % name)
none_page = listing('snapshot', 'none.html', '--links', 'none')
check(ROOT.encode() not in none_page.split(b'<script type="application/json"')[0].split(b'<h1>')[0],
      'links none: no root path in the head')
check(b'href=' not in none_page and b'"link"' not in none_page, 'links none: no link anywhere')

# ---- the browser


def driver(script=True):
    opts = webdriver.ChromeOptions()
    for flag in ('--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update', '--disable-sync',
                 '--user-data-dir=' + tempfile.mkdtemp(prefix='chromium-', dir=WORK)):
        opts.add_argument(flag)
    if os.geteuid() == 0:
        opts.add_argument('--no-sandbox')
    if not script:
        opts.add_experimental_option('prefs', {'profile.managed_default_content_settings.javascript': 2})
    opts.binary_location = '/usr/bin/chromium'
    return webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=opts)


def url(path):
    return 'file://' + urllib.parse.quote(path)


def wait(drv, cond, what):
    try:
        return WebDriverWait(drv, 60).until(lambda _: cond())
    except Exception:
        check(False, 'waited in vain: ' + what)
        return None


def tree_names(drv):
    return [e.text.split('\n')[0] for e in drv.find_elements(By.CSS_SELECTOR, '.tnode .tn') if e.is_displayed()]


def row_names(drv):
    return drv.execute_script(
        "return Array.from(document.querySelectorAll('#rows tr')).map(function (r) { return r.cells[0].textContent; });")


def tree_node(drv, name):
    for e in drv.find_elements(By.CSS_SELECTOR, '.tnode'):
        if e.find_element(By.CSS_SELECTOR, '.tn').text == name and e.is_displayed():
            return e
    return None


def search(drv, query):
    """Types a query at once, as a paste does, and waits for its whole count."""
    drv.execute_script("var b = document.getElementById('search'); b.value = arguments[0];"
                       "b.dispatchEvent(new Event('input'));", query)
    count = drv.find_element(By.ID, 'count')
    wait(drv, lambda: count.get_attribute('data-q') == query and count.get_attribute('data-done') == '1',
         'search ' + query)
    return count.get_attribute('data-n')


def with_script(page_path, root_dir):
    drv = driver()
    try:
        drv.get(url(page_path))
        wait(drv, lambda: drv.execute_script('return document.body.dataset.ready') == '1', 'the viewer starts')
        check(not drv.find_element(By.ID, 'static').is_displayed(), 'the static view hides under the script')
        names = tree_names(drv)
        check(len(names) >= 1 and names[0] == win(root_dir), 'the tree shows the root: %r' % names)
        for n in ('arc.zip', 'sub', 'blank name'):
            check(n in names, 'the tree shows folder %r: %r' % (n, names))
        rows = row_names(drv)
        check(set(rows) == {e[0] for e in d['tree']}, 'the root folder contents: %r' % rows)
        # Open a folder from the tree; the path bar follows.
        tree_node(drv, 'sub').click()
        check(set(row_names(drv)) == {'deep', 'big.bin', 'mid.bin'}, 'sub opened: %r' % row_names(drv))
        bar = drv.find_element(By.ID, 'path').text
        check(bar.endswith('sub'), 'the path bar: %r' % bar)
        # Sort by size: the folder first, then largest first, then reversed.
        head = [h for h in drv.find_elements(By.CSS_SELECTOR, '#head th') if h.get_attribute('data-col') == 'size']
        check(len(head) == 1, 'a size column')
        head[0].click()
        check(row_names(drv) == ['deep', 'big.bin', 'mid.bin'], 'sorted by size: %r' % row_names(drv))
        head = [h for h in drv.find_elements(By.CSS_SELECTOR, '#head th') if h.get_attribute('data-col') == 'size']
        head[0].click()
        check(row_names(drv) == ['deep', 'mid.bin', 'big.bin'], 'size, reversed: %r' % row_names(drv))
        # An archive's contents are folders below it.
        tree_node(drv, tree_names(drv)[0]).click()
        tree_node(drv, 'arc.zip').click()
        zipped = set(row_names(drv))
        check(zipped == {'in', 'q"uote.txt', '<lt>.txt', 'gt>.txt', 'ctl\x01\x1f.txt', 'emoji \U0001F600.txt'},
              'the archive as a folder: %r' % zipped)
        # Search: a substring, and a pattern; the count of all hits and their paths.
        box = drv.find_element(By.ID, 'search')
        box.send_keys('typed')
        wait(drv, lambda: drv.find_element(By.ID, 'count').get_attribute('data-q') == 'typed', 'typing searches')
        for query in ('.TXT', 'e*.t?t', '<lt>', '\U0001F600'):
            got = search(drv, query)
            q = query.lower()
            if '*' in q or '?' in q:
                rx = re.compile('^' + re.escape(q).replace('\\*', '.*').replace('\\?', '.') + '$', re.S)
                want = sum(1 for n in ALL_NAMES if rx.match(n.lower()))
            else:
                want = sum(1 for n in ALL_NAMES if q in n.lower())
            check(got == str(want), 'search %r: %s hits, want %d' % (query, got, want))
            hits = drv.find_elements(By.CSS_SELECTOR, '#hits .hit')
            check(len(hits) == want, 'search %r lists each hit' % query)
        check(search(drv, 'd.txt') == '1', 'one d.txt')
        hit = drv.find_element(By.CSS_SELECTOR, '#hits .hit')
        check(hit.find_element(By.CSS_SELECTOR, '.p').text == win(root_dir) + '\\sub\\deep\\d.txt',
              'a hit shows its path: %r' % hit.text)
        hit.click()
        check(row_names(drv) == ['d.txt'], 'a hit opens its folder')
        # Follow a link: the relative link leads to the file itself.
        link = drv.find_element(By.CSS_SELECTOR, '#rows a')
        link.click()
        wait(drv, lambda: 'dd' in drv.find_element(By.TAG_NAME, 'body').text, 'the link opens the file')
        drv.get(url(page_path))
        wait(drv, lambda: drv.execute_script('return document.body.dataset.ready') == '1', 'the viewer again')
        odd = [a.get_attribute('href') for a in drv.find_elements(By.CSS_SELECTOR, '#rows a')]
        for h in odd:
            path = urllib.parse.unquote(h[len('file://'):], errors='strict')
            check(os.path.exists(path), 'link %r resolves' % h)
    finally:
        drv.quit()


def without_script(page_path):
    drv = driver(script=False)
    try:
        drv.get(url(page_path))
        check(drv.find_element(By.ID, 'static').is_displayed(), 'without script the details show')
        check(not drv.find_element(By.ID, 'app').is_displayed(), 'without script the viewer stays hidden')
        summaries = drv.find_elements(By.CSS_SELECTOR, '#static summary')
        texts = [s.text for s in summaries]
        check(any(t.startswith('sub') for t in texts), 'a summary per folder: %r' % texts)
        sub = [s for s in summaries if s.text.startswith('sub')][0]
        inner = drv.execute_script("return arguments[0].parentNode.querySelector('ul').textContent;", sub)
        check(not drv.execute_script('return arguments[0].parentNode.open;', sub), 'folders start closed')
        drv.execute_script('arguments[0].click();', sub)
        check(drv.execute_script('return arguments[0].parentNode.open;', sub), 'a click opens a folder')
        check('big.bin' in inner and 'deep' in inner, 'the folder holds its entries: %r' % inner)
        names = drv.execute_script(
            "return Array.from(document.querySelectorAll('#static .n')).map(function (n) { return n.textContent; });")
        for n in ('q"uote.txt', '<lt>.txt', "amp & hash # pct % caret ^ apos '.txt", 'emoji \U0001F600.txt',
                  'ctl\u2401\u241f.txt'):
            check(n in names, 'the details hold %r' % n)
        deep = [a for a in drv.find_elements(By.CSS_SELECTOR, '#static a') if a.text == 'a.txt'][0]
        drv.get(deep.get_attribute('href'))
        check('hello a' in drv.find_element(By.TAG_NAME, 'body').text, 'a link followed without script')
    finally:
        drv.quit()


def every_column(page_path):
    """A heading per column of the data, each column's cells as the data has
    them, and a sort by the column table's own columns."""
    drv = driver()
    try:
        drv.get(url(page_path))
        wait(drv, lambda: drv.execute_script('return document.body.dataset.ready') == '1', 'the columns page')
        heads = [h.get_attribute('data-col') for h in drv.find_elements(By.CSS_SELECTOR, '#head th')]
        check(heads == ['name'] + ALL_COLS, 'a heading per column: %r' % heads)
        cells = drv.execute_script(
            "var o = {}; document.querySelectorAll('#rows tr').forEach(function (r) {"
            " o[r.cells[0].textContent] = Array.from(r.cells).slice(1).map(function (c) { return c.textContent; }); });"
            " return o;")
        for col, name, want in (('links', 'three.txt', '2'), ('comment', 'one.txt', '\u4e00\u756a <b>&'),
                                ('comment', 'folder', '\u30d5\u30a9\u30eb\u30c0'), ('attributes', 'folder', 'D'),
                                ('on_disk', 'three.txt', str(by_name['three.txt'][2 + ALL_COLS.index('on_disk')])),
                                ('hash', 'one.txt', by_name['one.txt'][2 + ALL_COLS.index('hash')])):
            got = cells.get(name, [None] * len(ALL_COLS))[ALL_COLS.index(col)]
            check(got == want, 'the %s cell of %s: %r, want %r' % (col, name, got, want))
        for col, want in (('links', ['folder', 'three.txt', 'one.txt']), ('comment', ['folder', 'one.txt', 'three.txt']),
                          ('size', ['folder', 'three.txt', 'one.txt'])):
            head = [h for h in drv.find_elements(By.CSS_SELECTOR, '#head th') if h.get_attribute('data-col') == col]
            head[0].click()
            got = row_names(drv)
            check(got == want, 'sorted by %s: %r' % (col, got))
    finally:
        drv.quit()


every_column(os.path.join(OUT, 'columns.html'))
with_script(os.path.join(OUT, 'page.html'), ROOT)
without_script(os.path.join(OUT, 'page.html'))

# The tree and the page move together: relative links still resolve.
MOVED = os.path.join(WORK, 'moved')
shutil.copytree(os.path.join(WORK, 'place'), MOVED)
drv = driver()
try:
    drv.get(url(os.path.join(MOVED, 'out', 'page.html')))
    wait(drv, lambda: drv.execute_script('return document.body.dataset.ready') == '1', 'the moved page')
    for a in drv.find_elements(By.CSS_SELECTOR, '#rows a'):
        path = urllib.parse.unquote(a.get_attribute('href')[len('file://'):])
        check(path.startswith(MOVED) and os.path.exists(path), 'moved link resolves: %r' % path)
finally:
    drv.quit()

# ---- the catalog
CAT = os.path.join(OUT, 'catalog.html')
ONE, TWO = os.path.join(ROOT, 'sub'), os.path.join(ROOT, 'blank name')
r = kesranc('--append', win(CAT), *OPTS, '--links', 'relative', win(ONE), win(TWO))
check(r.returncode == 0, 'append two roots: %r' % r.stderr[-300:])
first = open(CAT, 'rb').read()
strict_html(first, 'catalog')
parts = first.split(b'<!--kesran-root-->')
check(len(parts) == 3, 'a section per root')
with open(os.path.join(ONE, 'new.txt'), 'wb') as f:
    f.write(b'n')
r = kesranc('--append', win(CAT), *OPTS, '--links', 'relative', win(ONE), win(os.path.join(ROOT, 'arc.zip')))
check(r.returncode == 0, 'append again: %r' % r.stderr[-300:])
second = open(CAT, 'rb').read()
strict_html(second, 'catalog grown')
parts2 = second.split(b'<!--kesran-root-->')
check(len(parts2) == 4, 'the same root replaced, a new one added: %d' % (len(parts2) - 1))
check(parts2[2] == parts[2].split(b'<!--kesran-end-->')[0], 'the other root byte for byte as it was')
check(b'new.txt' in parts2[1], 'the replaced root holds the new file')
cat = blocks(second)
check([b['listing']['path'] for b in cat] == [win(ONE), win(TWO), win(os.path.join(ROOT, 'arc.zip'))],
      'the roots in order')
drv = driver()
try:
    drv.get(url(CAT))
    wait(drv, lambda: drv.execute_script('return document.body.dataset.ready') == '1', 'the catalog')
    wait(drv, lambda: len(drv.find_elements(By.CSS_SELECTOR, '#tree > div > .tnode')) == 3, 'three roots in the tree')
    want = sum(1 for b in cat for n in names_of(b['tree'], len(b['columns']), []) if '.txt' in n.lower())
    check(search(drv, '.txt') == str(want), 'search across every root')
finally:
    drv.quit()
r = kesranc('--compare', win(CAT), win(ONE))
check(r.returncode == 0, 'the catalog compared with its root: %r %r' % (r.stdout[-200:], r.stderr[-200:]))
with open(os.path.join(ONE, 'newer.txt'), 'wb') as f:
    f.write(b'nn')
r = kesranc('--compare', win(CAT))
check(r.returncode == 3 and b'newer.txt' in r.stdout, 'a change since the catalog shows: %r' % r.stdout[-300:])

if failures:
    print('%d failure(s)' % len(failures))
    sys.exit(1)
shutil.rmtree(WORK, ignore_errors=True)
print('ok')
