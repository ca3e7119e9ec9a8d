"""A screen reader's view of Kavrel over AT-SPI, for the accessibility end-to-end test.

Started before Kavrel, as a screen reader is. Registers a synchronous key listener (as Orca does, so Qt's bridge holds every key event back
until the listener has answered), taps Ctrl four times on the Tempo page, then checks what a
screen reader reads: the tempo, the quarter-note length and the step count as label names,
their announced changes, and the list's timing column against the X server's own times of the
presses (printed by the recorder tool)."""
import subprocess
import sys

import pyatspi
from kavrel_atspi import descendants, kavrel_app
from gi.repository import GLib

recorder_tool = sys.argv[1]
failures = []
renamed = []


def fail(text):
    failures.append(text)


def on_name_changed(event):
    try:
        renamed.append(event.source.name)
    except Exception:  # the object may be gone already
        pass


def on_key(event):
    return False  # heard, never consumed


def label_named(app, caption):
    """The name of the value label whose name begins with `caption` and a blank."""
    for node in descendants(app):
        if node.get_role_name() == "label" and node.name.startswith(caption + " "):
            return node.name
    return None


def wait_for_kavrel(deadline=[40]):
    if kavrel_app() is not None:
        GLib.timeout_add(1500, run)  # its window is shown and active
        return False
    deadline[0] -= 1
    if deadline[0] == 0:
        fail("kavrel is not on the accessibility bus")
        return finish()
    return True


def run():
    app = kavrel_app()
    if label_named(app, "テンポ ♩=") != "テンポ ♩= 0":
        fail("tempo before the taps: %r" % label_named(app, "テンポ ♩="))
    recorder = subprocess.Popen([recorder_tool, "4"], stdout=subprocess.PIPE, text=True)
    recorder.stdout.readline()  # "ready"
    taps = iter(range(4))

    # One tap a timer, so the main loop stays free to answer the bridge's key questions.
    def tap():
        if next(taps, None) is None:
            out, _ = recorder.communicate(timeout=30)
            pressed = [int(line) for line in out.split()]
            GLib.timeout_add(1000, lambda: check(pressed))
            return False
        subprocess.Popen(["xdotool", "key", "ctrl"])
        return True

    GLib.timeout_add(450, tap)
    return False


def check(pressed, attempts=30):
    """Compares what a screen reader reads with the presses; a loaded machine may need a
    while for the last events to arrive, so it looks again before it reports."""
    problems = []
    app = kavrel_app()
    table = next(n for n in descendants(app) if n.get_role_name() == "table" and n.name == "リスト")
    cells = table.queryTable()
    times = [int(cells.getAccessibleAt(r, 0).name) for r in range(cells.nRows)]
    if len(pressed) != 4 or times != pressed:
        problems.append("list timings %s, server press times %s" % (times, pressed))
    intervals = [b - a for a, b in zip(pressed, pressed[1:])] or [1]
    average = max(1, sum(intervals) // len(intervals))
    expected = {
        # The MIDI file's tempo, in whole beats per minute to the nearest.
        "テンポ ♩=": "テンポ ♩= %d" % ((60000 + average // 2) // average),
        "4分音符長(ms)": "4分音符長(ms) %d" % average,
        "ステップ": "ステップ Step 4",
    }
    for prefix, name in expected.items():
        if label_named(app, prefix) != name:
            problems.append("read %r, expected %r" % (label_named(app, prefix), name))
        if name not in renamed:
            problems.append("no change announced for %r" % name)
    if problems and attempts > 0:
        GLib.timeout_add(500, lambda: check(pressed, attempts - 1))
        return False
    failures.extend(problems)
    return finish()


def finish():
    pyatspi.Registry.stop()
    return False


pyatspi.Registry.registerEventListener(on_name_changed, "object:property-change:accessible-name")
pyatspi.Registry.registerKeystrokeListener(
    on_key, mask=pyatspi.allModifiers(), kind=(pyatspi.KEY_PRESSED_EVENT,), synchronous=True)
print("listening", flush=True)
GLib.timeout_add(250, wait_for_kavrel)
pyatspi.Registry.start()
for text in failures:
    print("FAIL: " + text, file=sys.stderr)
sys.exit(1 if failures else 0)
