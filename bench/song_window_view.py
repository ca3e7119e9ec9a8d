"""What the user sees of a running Kavrel, read over AT-SPI for bench_song_window.

  timings   the melody list's タイミング column, one number a line
  labels    the name of every label (the status panels among them), one a line
"""
import sys

import pyatspi


def kavrel_app():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "kavrel":
            return app
    return None


def descendants(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from descendants(child)


app = kavrel_app()
if app is None:
    sys.exit("kavrel is not on the accessibility bus")
if sys.argv[1] == "timings":
    table = next(n for n in descendants(app) if n.get_role_name() == "table" and n.name == "リスト")
    cells = table.queryTable()
    for row in range(cells.nRows):
        print(cells.getAccessibleAt(row, 0).name)
else:
    for node in descendants(app):
        if node.get_role_name() == "label":
            print(node.name)
