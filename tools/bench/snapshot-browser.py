#!/usr/bin/env python3
"""snapshot-browser.py PAGE [QUERY...]: a snapshot page in headless Chromium
(Debian's chromium and chromium-driver, through Selenium), measured by the
viewer's own performance marks: from the start of navigation to the first
folder shown and to the search index made (after which the page takes input
at once), and for each query (default: "readme", "*.jpg", "zz_no_such") the
time from the input event to the first 100 hits shown and to the whole count.
Last, the tab's memory: the resident set of the renderer processes, its
private part, and the JavaScript heap in use. Prints
one JSON object."""
import json
import os
import sys
import tempfile
import time
import urllib.parse

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait


def renderer_rss_kb(driver_pid, key):
    """The renderers below chromedriver, the tab's processes: their resident
    set (VmRSS, shared pages of the program included) or its private part (RssAnon)."""
    children = {}
    for pid in os.listdir('/proc'):
        if not pid.isdigit():
            continue
        try:
            with open('/proc/%s/stat' % pid) as f:
                ppid = int(f.read().rsplit(')', 1)[1].split()[1])
            children.setdefault(ppid, []).append(int(pid))
        except OSError:
            pass
    total, todo = 0, [driver_pid]
    while todo:
        pid = todo.pop()
        todo += children.get(pid, [])
        try:
            cmd = open('/proc/%d/cmdline' % pid, 'rb').read()
            if b'--type=renderer' in cmd:
                for line in open('/proc/%d/status' % pid):
                    if line.startswith(key + ':'):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def mark(drv, name):
    return drv.execute_script("var m = performance.getEntriesByName(arguments[0]);"
                              "return m.length ? m[m.length - 1].startTime : null;", name)


def main():
    page = os.path.abspath(sys.argv[1])
    queries = sys.argv[2:] or ['readme', '*.jpg', 'zz_no_such']
    opts = webdriver.ChromeOptions()
    work = tempfile.mkdtemp(prefix='kesran-chromium-')
    for flag in ('--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update', '--disable-sync',
                 '--user-data-dir=' + work):
        opts.add_argument(flag)
    if os.geteuid() == 0:
        opts.add_argument('--no-sandbox')
    opts.binary_location = '/usr/bin/chromium'
    service = Service('/usr/bin/chromedriver')
    drv = webdriver.Chrome(service=service, options=opts)
    drv.set_page_load_timeout(300)
    drv.set_script_timeout(300)
    result = {'page_bytes': os.path.getsize(page)}
    try:
        drv.get('file://' + urllib.parse.quote(page))
        WebDriverWait(drv, 300, poll_frequency=0.05).until(
            lambda d: d.execute_script('return performance.getEntriesByName("kesran-index").length') > 0)
        result['first_folder_ms'] = mark(drv, 'kesran-first-folder')
        result['index_ms'] = mark(drv, 'kesran-index')
        result['static_paint_ms'] = drv.execute_script(
            "var p = performance.getEntriesByName('first-contentful-paint'); return p.length ? p[0].startTime : null;")
        t0 = time.time()
        drv.execute_script('return 1;')
        result['idle_answer_ms'] = (time.time() - t0) * 1000
        result['entries'] = drv.execute_script(
            "return document.querySelectorAll('script.kesran-data').length;")
        searches = []
        for q in queries:
            drv.execute_script("performance.clearMarks();"
                               "var b = document.getElementById('search'); b.value = arguments[0];"
                               "b.dispatchEvent(new Event('input'));", q)
            WebDriverWait(drv, 300, poll_frequency=0.05).until(
                lambda d: d.execute_script('return performance.getEntriesByName("kesran-count").length') > 0)
            t_in = mark(drv, 'kesran-input')
            searches.append({'query': q, 'hits': int(drv.execute_script(
                "return document.getElementById('count').dataset.n;")),
                'first_100_ms': mark(drv, 'kesran-first-hits') - t_in,
                'count_ms': mark(drv, 'kesran-count') - t_in})
        result['searches'] = searches
        result['tab_rss_mb'] = renderer_rss_kb(service.process.pid, 'VmRSS') / 1024
        result['tab_private_mb'] = renderer_rss_kb(service.process.pid, 'RssAnon') / 1024
        drv.execute_cdp_cmd('Performance.enable', {})
        metrics = {m['name']: m['value'] for m in drv.execute_cdp_cmd('Performance.getMetrics', {})['metrics']}
        result['js_heap_mb'] = metrics.get('JSHeapUsedSize', 0) / 1048576
    finally:
        drv.quit()
    print(json.dumps(result))


if __name__ == '__main__':
    main()
