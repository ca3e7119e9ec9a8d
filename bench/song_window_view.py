"""What the user sees of a running Kavrel, read over AT-SPI for bench_song_window.

  timings   the melody list's タイミング column, one number a line
  labels    the name of every label (the status panels among them), one a line
"""
import os
import sys

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e", "lib"))
from kavrel_atspi import descendants, kavrel_app  # noqa: E402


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
