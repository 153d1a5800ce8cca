/*
 * Holds the viewer as three constant strings, which SNAP_PageHead places in the page in the order
 * style, body, script. The script parses each root's JSON block into the parallel arrays nodes,
 * parent and rootOf, where one index stands for one entry. The tree, the table and the search all
 * pass these indices around, and children get theirs when first asked for. The first block is read
 * while the page is still loading and the others after parsing. A search waits for the parsed
 * page, since its index must cover every block.
 */
#include "engine/writer_snapview.h"

// UTF-8 whatever the compiler's execution character set: u8 literals.
const char SNAP_ViewerStyle[] = u8R"CSS(details ul { padding-left: 1.2em; }
li.d > .n, summary.d > .n, summary > .n { font-weight: bold; }
.c { margin-left: 1.5em; color: #555; font-variant-numeric: tabular-nums; }
.e { margin-left: 1.5em; color: #a00; }
.volume span { margin-right: 1em; color: #555; }
#app { display: flex; flex-direction: column; height: 96vh; }
#app[hidden] { display: none; }
#bar { display: flex; gap: 1em; align-items: center; margin-bottom: 4px; }
#search { flex: 0 1 30em; }
#path { margin-bottom: 4px; }
#path a { cursor: pointer; color: #06c; }
#main { display: flex; flex: 1; min-height: 0; gap: 8px; }
#tree { flex: 0 0 28%; overflow: auto; border: 1px solid #ccc; white-space: nowrap; }
#pane { flex: 1; overflow: auto; border: 1px solid #ccc; }
.tnode { cursor: pointer; padding-left: 2px; }
.tnode.sel { background: #cde; }
.tw { display: inline-block; width: 1em; color: #777; }
.tkids { padding-left: 1em; }
#list { border-collapse: collapse; width: 100%; }
#list th { position: sticky; top: 0; background: #eee; cursor: pointer; text-align: left; padding: 2px 6px; }
#list td { padding: 1px 6px; white-space: nowrap; }
#list td.num { text-align: right; }
tr.d .nm, .hit .d { font-weight: bold; }
tr.d .nm, tr.a .nm { cursor: pointer; }
#hits div { white-space: nowrap; cursor: pointer; }
#hits .p { color: #555; }
.vol { color: #555; margin-left: 1em; }
)CSS";

// The script looks these elements up by id, so a renamed id must change there and in the style as
// well. The whole element starts hidden: without script the reader sees just the plain sections,
// and start() swaps the two once the first block is read. The table and the hits share one pane,
// and the script shows one while hiding the other: search() brings up the hits, and openFolder()
// or an empty search brings back the table.
const char SNAP_ViewerBody[] = u8R"HTML(<div id="app" hidden>
<div id="bar"><input id="search" type="search" placeholder="&#26908;&#32034; (* ?)" autocomplete="off"><span id="count"></span></div>
<div id="path"></div>
<div id="main"><div id="tree"></div><div id="pane"><table id="list"><thead><tr id="head"></tr></thead><tbody id="rows"></tbody></table><div id="more"></div><div id="hits" hidden></div></div></div>
</div>
)HTML";

// An entry is [name, kind, values, contents], so with three columns the contents stand at index 5;
// this must match what SNAP_FlushPending writes. The array lower is built once, after all blocks
// are loaded and indexAll() has numbered every entry, because later additions would not be
// searched. indexAll() reads nodes.length afresh on each turn, so it also reaches the children it
// adds. A search tests 40000 names per step and then yields; a newer search raises job, which
// makes the older one stop. The text must not contain the raw string's closing delimiter.
const char SNAP_ViewerScript[] = u8R"JS((function () {
'use strict';
var K_DIR = 1, K_MORE = 2, SHOW = 3000, FIRST = 100, SLICE = 40000;
var LABEL = { name: '\u540d\u524d', size: '\u30b5\u30a4\u30ba', directories: '\u30d5\u30a9\u30eb\u30c0', files: '\u30d5\u30a1\u30a4\u30eb',
              time: '\u65e5\u4ed8', version: '\u30d0\u30fc\u30b8\u30e7\u30f3', created: '\u4f5c\u6210', accessed: '\u30a2\u30af\u30bb\u30b9',
              attributes: '\u5c5e\u6027', hash: '\u30cf\u30c3\u30b7\u30e5', links: '\u30ea\u30f3\u30af\u6570',
              on_disk: '\u30c7\u30a3\u30b9\u30af\u4e0a', comment: '\u30b3\u30e1\u30f3\u30c8' };
// The columns whose numbers are times; any other number is a count or a size.
var TIMES = { time: 1, created: 1, accessed: 1 };
// Every entry of every root: its array, its parent's index, its root.
var nodes = [], parent = [], rootOf = [], roots = [], lower = null;
var $ = function (id) { return document.getElementById(id); };
function el(tag, cls, text) {
  var e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text !== undefined) e.textContent = text;
  return e;
}
function kidsOf(e, r) { var c = e[2 + roots[r].cols.length]; return Array.isArray(c) ? c : null; }
function isFolder(i) { return kidsOf(nodes[i], rootOf[i]) !== null || (nodes[i][1] & K_DIR) !== 0; }
function add(e, p, r) {
  var i = nodes.length;
  nodes.push(e); parent.push(p); rootOf.push(r);
  return i;
}
// Indices of an entry's children, made when first asked.
var kidIndex = [], NONE = [];
function kids(i) {
  if (kidIndex[i]) return kidIndex[i];
  var c = kidsOf(nodes[i], rootOf[i]), a = c && c.length ? [] : NONE;
  if (c) for (var j = 0; j < c.length; j++) a.push(add(c[j], i, rootOf[i]));
  kidIndex[i] = a;
  return a;
}
// Every entry below i, depth first, indexed for the search.
function indexAll() {
  for (var i = 0; i < nodes.length; i++) kids(i);
}
// The roots' blocks: the first is read as soon as the parser has passed it,
// the others once the page is parsed, one at a time, or all at once when a
// search needs them.
var unread = [];
function loadBlock(block) {
  var d = JSON.parse(block.textContent);
  // The page's text of the data is not needed again: its memory goes back.
  block.textContent = '';
  var L = d.listing || {};
  var r = roots.length;
  roots.push({ data: d, cols: d.columns || [], link: d.link, listing: L });
  var top = [L.root, K_DIR].concat(d.columns.map(function () { return null; }));
  top.push(d.tree);
  return add(top, -1, r);
}
var blocks = document.getElementsByClassName('kesran-data'), taken = 0;
// The blocks the parser has passed: the element after one in its section is
// there, or the page is parsed.
function take() {
  for (; taken < blocks.length; taken++) {
    var b = blocks[taken];
    if (b.nextElementSibling === null && document.readyState === 'loading') break;
    unread.push(b);
  }
}
function loadNext() {
  $('tree').appendChild(treeNode(loadBlock(unread.shift())));
}
function loadAll() {
  while (unread.length) loadNext();
}
function fmtTime(t) {
  if (t === null || t === undefined) return '';
  var s = new Date(t * 1000).toISOString();
  return s.slice(0, 10) + ' ' + s.slice(11, 19);
}
function fmtNum(n) { return n === null || n === undefined ? '' : String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ','); }
function fmt(col, v) {
  if (TIMES[col]) return fmtTime(v);
  if (typeof v === 'number') return fmtNum(v);
  return v === null || v === undefined ? '' : String(v);
}
function enc(s) {
  return encodeURIComponent(s).replace(/[!'()*]/g, function (c) { return '%' + c.charCodeAt(0).toString(16).toUpperCase(); });
}
// The link of an entry: below its root's, up to the first archive on its path.
function href(i) {
  var base = roots[rootOf[i]].link;
  if (base === undefined) return null;
  var chain = [];
  for (var j = i; parent[j] >= 0; j = parent[j]) chain.push(j);
  if (base.charAt(base.length - 1) !== '/') return base;
  var parts = [];
  for (var k = chain.length - 1; k >= 0; k--) {
    parts.push(enc(nodes[chain[k]][0]));
    if (!(nodes[chain[k]][1] & K_DIR)) break;
  }
  return base + parts.join('/');
}
function pathOf(i) {
  var a = [];
  for (var j = i; j >= 0; j = parent[j]) a.push(nodes[j][1] & K_MORE ? '\u2026' : nodes[j][0]);
  a.reverse();
  var s = a[0];
  for (var k = 1; k < a.length; k++) s += (/[\\\/]$/.test(s) ? '' : '\\') + a[k];
  return s;
}
function nameOf(i) {
  var e = nodes[i];
  if (e[1] & K_MORE) return '\u2026 ' + (e[2] + e[3]);
  return e[0];
}
// The tree pane.
var treeEl = {}, selected = -1, sortCol = 'name', sortDir = 1;
function treeNode(i) {
  var wrap = el('div');
  var row = el('div', 'tnode');
  row.dataset.i = i;
  var tw = el('span', 'tw', '\u25b8');
  row.appendChild(tw);
  row.appendChild(el('span', 'tn', nameOf(i)));
  if (parent[i] < 0) {
    var v = roots[rootOf[i]].listing.volume;
    if (v) row.appendChild(el('span', 'vol', [v.label, v.serial, v.filesystem].join(' ')));
  }
  var box = el('div', 'tkids');
  box.hidden = true;
  wrap.appendChild(row); wrap.appendChild(box);
  treeEl[i] = { row: row, box: box, tw: tw, filled: false };
  tw.onclick = function (ev) { ev.stopPropagation(); toggle(i); };
  row.onclick = function () { openFolder(i); };
  return wrap;
}
function fill(i) {
  var t = treeEl[i];
  if (t.filled) return;
  t.filled = true;
  var a = kids(i), any = false;
  for (var j = 0; j < a.length; j++) if (isFolder(a[j])) { t.box.appendChild(treeNode(a[j])); any = true; }
  if (!any) t.tw.textContent = '';
}
function toggle(i, open) {
  var t = treeEl[i];
  fill(i);
  t.box.hidden = open === undefined ? !t.box.hidden : !open;
  if (t.tw.textContent) t.tw.textContent = t.box.hidden ? '\u25b8' : '\u25be';
}
function reveal(i) {
  var chain = [];
  for (var j = i; j >= 0; j = parent[j]) chain.push(j);
  for (var k = chain.length - 1; k >= 0; k--) {
    var c = chain[k];
    if (!treeEl[c]) continue;
    if (k > 0) toggle(c, true);
  }
  return treeEl[i];
}
function openFolder(i) {
  if (selected >= 0 && treeEl[selected]) treeEl[selected].row.classList.remove('sel');
  selected = i;
  var t = reveal(i);
  if (t) { t.row.classList.add('sel'); }
  $('hits').hidden = true;
  $('list').hidden = false;
  showPath(i);
  showRows();
}
function showPath(i) {
  var bar = $('path'), chain = [];
  bar.textContent = '';
  for (var j = i; j >= 0; j = parent[j]) chain.push(j);
  for (var k = chain.length - 1; k >= 0; k--) {
    (function (c) {
      var a = el('a', null, nodes[c][0]);
      a.onclick = function () { openFolder(c); };
      bar.appendChild(a);
    })(chain[k]);
    if (k) bar.appendChild(document.createTextNode(' \u203a '));
  }
}
function value(i, col) {
  if (col === 'name') return nodes[i][0] || '';
  var ix = roots[rootOf[i]].cols.indexOf(col);
  return ix < 0 ? null : nodes[i][2 + ix];
}
function compare(a, b) {
  var fa = isFolder(a) ? 0 : 1, fb = isFolder(b) ? 0 : 1;
  if (fa !== fb) return fa - fb;
  var va = value(a, sortCol), vb = value(b, sortCol);
  if (va === vb) return 0;
  if (va === null) return 1;
  if (vb === null) return -1;
  if (typeof va === 'string') return sortDir * (va.toLowerCase() < vb.toLowerCase() ? -1 : va.toLowerCase() > vb.toLowerCase() ? 1 : va < vb ? -1 : 1);
  return sortDir * (va < vb ? -1 : 1);
}
function showHead() {
  var head = $('head'), cols = ['name'].concat(roots.length ? roots[rootOf[selected]].cols : []);
  head.textContent = '';
  cols.forEach(function (c) {
    var th = el('th', null, (LABEL[c] || c) + (c === sortCol ? (sortDir > 0 ? ' \u25b2' : ' \u25bc') : ''));
    th.dataset.col = c;
    th.onclick = function () { if (sortCol === c) sortDir = -sortDir; else { sortCol = c; sortDir = c === 'name' ? 1 : -1; } showRows(); };
    head.appendChild(th);
  });
}
function nameCell(i) {
  var td = el('td', 'nm'), h = href(i), e = nodes[i];
  if (h !== null && !(e[1] & K_MORE)) {
    var a = el('a', null, nameOf(i));
    a.href = h;
    a.onclick = function (ev) { ev.stopPropagation(); };
    td.appendChild(a);
  } else {
    td.textContent = nameOf(i);
  }
  return td;
}
function showRows(all) {
  showHead();
  var body = $('rows'), list = kids(selected).slice(), cols = roots[rootOf[selected]].cols;
  list.sort(compare);
  body.textContent = '';
  var n = all ? list.length : Math.min(list.length, SHOW), frag = document.createDocumentFragment();
  for (var j = 0; j < n; j++) {
    var i = list[j], e = nodes[i];
    var tr = el('tr', 'row ' + (e[1] & K_DIR ? 'd' : isFolder(i) ? 'a' : e[1] & K_MORE ? 'm' : 'f'));
    tr.dataset.i = i;
    tr.appendChild(nameCell(i));
    for (var c = 0; c < cols.length; c++) {
      var v = e[1] & K_MORE ? null : e[2 + c];
      tr.appendChild(el('td', typeof v === 'number' ? 'num' : null, fmt(cols[c], v)));
    }
    if (isFolder(i)) (function (k) { tr.ondblclick = tr.firstChild.onclick = function () { openFolder(k); }; })(i);
    frag.appendChild(tr);
  }
  body.appendChild(frag);
  var more = $('more');
  more.textContent = '';
  if (n < list.length) {
    var b = el('button', null, '+' + (list.length - n));
    b.onclick = function () { showRows(true); };
    more.appendChild(b);
  }
}
// The search: a substring, or with * and ? a pattern over the whole name;
// case does not count. The first hits show at once, the count when all are seen.
var job = 0;
function matcher(q) {
  q = q.toLowerCase();
  if (!/[*?]/.test(q)) return function (s) { return s.indexOf(q) >= 0; };
  var re = new RegExp('^' + q.replace(/[.+^${}()|[\]\\]/g, '\\$&').replace(/\*/g, '[\\s\\S]*').replace(/\?/g, '[\\s\\S]') + '$');
  return function (s) { return re.test(s); };
}
function hitRow(i) {
  var d = el('div', 'hit');
  d.dataset.i = i;
  d.appendChild(el('span', isFolder(i) ? 'd' : 'f', nameOf(i)));
  d.appendChild(document.createTextNode('  '));
  d.appendChild(el('span', 'p', pathOf(i)));
  d.onclick = function () { openFolder(isFolder(i) ? i : parent[i]); };
  return d;
}
var queued = null;
function search(q) {
  var my = ++job, hits = $('hits'), count = $('count');
  // Only once every block is there.
  if (document.readyState === 'loading') { queued = q; return; }
  if (!q) { hits.hidden = true; $('list').hidden = false; count.textContent = ''; count.dataset.q = ''; return; }
  if (!lower) {
    loadAll();
    indexAll();
    lower = nodes.map(function (e) { return e[1] & K_MORE ? '' : String(e[0]).toLowerCase(); });
  }
  var test = matcher(q), n = 0, at = 0;
  hits.textContent = '';
  hits.hidden = false;
  $('list').hidden = true;
  count.textContent = '\u2026';
  count.dataset.done = '0';
  count.dataset.q = q;
  function step() {
    if (my !== job) return;
    var end = Math.min(lower.length, at + SLICE), frag = null;
    for (; at < end; at++) {
      if (parent[at] < 0 || !test(lower[at])) continue;
      n++;
      if (n <= SHOW) { frag = frag || document.createDocumentFragment(); frag.appendChild(hitRow(at)); }
      if (n === FIRST && frag) { hits.appendChild(frag); frag = null; count.textContent = n + '+'; performance.mark('kesran-first-hits'); }
    }
    if (frag) hits.appendChild(frag);
    if (at < lower.length) { if (n) count.textContent = n + '+'; setTimeout(step, 0); return; }
    count.textContent = n + ' \u4ef6';
    if (n < FIRST) performance.mark('kesran-first-hits');
    performance.mark('kesran-count');
    count.dataset.done = '1';
    count.dataset.n = n;
  }
  step();
}
function start() {
  if (unread.length) loadBlock(unread.shift());
  $('static').hidden = true;
  $('app').hidden = false;
  var tree = $('tree');
  for (var i = 0; i < nodes.length; i++) if (parent[i] < 0) tree.appendChild(treeNode(i));
  if (nodes.length) { openFolder(0); toggle(0, true); }
  // Marks for measuring: when the first folder shows, the index is made, a search begins and ends.
  performance.mark('kesran-first-folder');
  var timer = 0;
  $('search').oninput = function () {
    var q = this.value;
    performance.mark('kesran-input');
    clearTimeout(timer);
    timer = setTimeout(function () { search(q); }, 30);
  };
}
// The other roots, then the search's index, while the page waits for input.
function parsed() {
  take();
  if (!started) { started = true; start(); }
  document.body.dataset.ready = '1';
  if (queued !== null) search(queued);
  setTimeout(function more() {
    if (unread.length) { loadNext(); setTimeout(more, 0); return; }
    if (!lower) { indexAll(); lower = nodes.map(function (e) { return e[1] & K_MORE ? '' : String(e[0]).toLowerCase(); }); }
    performance.mark('kesran-index');
  }, 50);
}
// The script stands before the sections: the first folder shows while the
// parser is still reading the other roots.
var started = false, watch = new MutationObserver(function () {
  take();
  if (started || !unread.length) return;
  started = true;
  watch.disconnect();
  start();
});
watch.observe(document.body, { childList: true, subtree: true });
document.addEventListener('DOMContentLoaded', function () { watch.disconnect(); parsed(); });
})();
)JS";
