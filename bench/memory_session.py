"""One run of bench/memory_session.sh: the window with SONG, its resident memory sampled.

Usage: memory_session.py KAVREL SONG SECONDS OUT

The user: the song plays from the start (F2) as soon as the window is up; six tempo taps
(Ctrl, half a second apart) and the metronome on (Ctrl+M); the Melody page (p), the list (F9),
and every 1.5 s a quarter note entered (w) or raised a semitone (F8), each sounded by the
built-in synthesizer ("音で確認"). The status bar is read over the
accessibility bus to tell when the song is decoded and its pitches heard. Prints the largest
VmRSS seen and VmHWM at the end, in MB, and the phases' times; keeps OUT/rss.txt (VmRSS every
half second with what the status bar said was busy) and OUT/smaps.txt (the mappings at the end).
"""
import os
import subprocess
import sys
import time

import pyatspi

kavrel, song, seconds, out = sys.argv[1], sys.argv[2], float(sys.argv[3]), sys.argv[4]


def key(*names):
    subprocess.run(["xdotool", "key", *names], check=False)


def status_kib(pid, field):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith(field):
                return int(line.split()[1])
    return 0


def busy_texts():
    """What the status bar says of work in the background."""
    texts = []
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != "kavrel":
            continue
        stack = [app]
        while stack:
            node = stack.pop()
            name = node.name or ""
            if "中…" in name:
                texts.append(name)
            stack.extend(node.getChildAtIndex(j) for j in range(node.childCount))
    return texts


app = subprocess.Popen([kavrel, song], stdout=open(os.path.join(out, "kavrel.log"), "w"),
                       stderr=subprocess.STDOUT)
for _ in range(100):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.pid)],
                           capture_output=True, text=True).stdout.split()
    if found:
        break
    time.sleep(0.1)
subprocess.run(["xdotool", "windowactivate", "--sync", found[0]], check=False)
started = time.monotonic()
idle_rss = status_kib(app.pid, "VmRSS:")
key("F2")
for _ in range(6):
    key("ctrl")
    time.sleep(0.5)
key("ctrl+m")
key("p")
key("F9")
largest = 0
notes = 0
next_note = started + 2
quiet_since = None
timeline = open(os.path.join(out, "rss.txt"), "w")  # seconds, VmRSS in MB, what was busy
last_busy = None
next_status = started + 1
while time.monotonic() - started < seconds:
    now = time.monotonic()
    if now >= next_note:
        key("w" if notes % 3 != 2 else "F8")
        notes += 1
        next_note = now + 1.5
    rss_now = status_kib(app.pid, "VmRSS:")
    largest = max(largest, rss_now)
    timeline.write("%.1f %.1f %s\n" % (now - started, rss_now / 1024, last_busy[1] if last_busy else ""))
    if now >= next_status:
        busy = busy_texts()
        if busy:
            last_busy = (now - started, busy[0])
        elif quiet_since is None and last_busy is not None:
            quiet_since = now - started
        next_status = now + 2
    time.sleep(0.5)
subprocess.run(["import", "-window", "root", os.path.join(out, "window.png")], check=False)
with open("/proc/%d/smaps" % app.pid) as smaps, open(os.path.join(out, "smaps.txt"), "w") as kept:
    kept.write(smaps.read())
hwm = status_kib(app.pid, "VmHWM:")
rss = status_kib(app.pid, "VmRSS:")
app.terminate()
try:
    app.wait(timeout=10)
except subprocess.TimeoutExpired:
    app.kill()
print("at start %.1f MB; largest VmRSS %.1f MB, VmHWM %.1f MB, VmRSS at the end %.1f MB; "
      "%d notes; background work done after %s s"
      % (idle_rss / 1024, largest / 1024, hwm / 1024, rss / 1024, notes,
         "%.0f" % quiet_since if quiet_since is not None else "(never)"))
