"""make-deep.py WORK_DIR DEPTH: two JSON listings of one chain of DEPTH
nested folders with a file at the bottom, in the form kesranc writes, that
differ only in the name of the top folder (deep-a.json, deep-b.json): a
folder moved whole, for the cost of telling it at depth."""
import sys

work, depth = sys.argv[1], int(sys.argv[2])
for top in ('a', 'b'):
    with open('%s/deep-%s.json' % (work, top), 'w', newline='') as f:
        f.write('{"listing": {"program": "KESRAN", "version": 1, "root": "r", "path": "C:\\\\r", '
                '"columns": ["sizes"]},\r\n"name": "r", "type": "directory", "contents": [')
        for i in range(depth):
            f.write('{"name": "%s", "type": "directory", "contents": [' % (top if i == 0 else 'd'))
        f.write('{"name": "f.txt", "type": "file", "size": 1}' + ']}' * depth + ']}\r\n')
