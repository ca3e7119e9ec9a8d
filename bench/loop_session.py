"""Drives the real window through a looping session and counts the boxes it shows.

Usage: loop_session.py KAVREL SONG MINUTES OUT

The user: half a minute of tempo taps on the Tempo page, then p to the Melody page and melody
taps for the rest, with now and then an edit key of the melody list (F7, F8, left, right) and,
every minute, the list's menu and "解析" (then the edit keys change what was analysed). Taps go
in time with a steady beat (the song's own tempo does not matter here), late by 30 ms on average
with a spread of 35 ms, as people tap along. Every box is read over the accessibility bus, kept
in OUT/boxes.txt with the time it came, shown as a screenshot (the first three), and answered:
a question Yes or No at even odds, a message with Escape.
"""
import os
import random
import subprocess
import sys
import time

import pyatspi

kavrel, song, minutes, out = sys.argv[1], sys.argv[2], float(sys.argv[3]), sys.argv[4]
rng = random.Random(25)


def key(*names):
    subprocess.run(["xdotool", "key", *names], check=False)


def windows(pid):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           capture_output=True, text=True).stdout.split()
    return found


def box_texts():
    texts = []
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.name != "kavrel":
            continue
        for i in range(app.childCount):
            window = app.getChildAtIndex(i)
            if window is None or window.getRole() not in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT):
                continue
            stack = [window]
            while stack:
                node = stack.pop()
                if node.getRole() == pyatspi.ROLE_LABEL and node.name:
                    texts.append(node.name)
                stack.extend(node.getChildAtIndex(j) for j in range(node.childCount))
    return " | ".join(texts) or "(no text read)"


app = subprocess.Popen([kavrel, song], stdout=open(os.path.join(out, "kavrel.log"), "w"),
                       stderr=subprocess.STDOUT)
for _ in range(100):
    if windows(app.pid):
        break
    time.sleep(0.1)
main_window = windows(app.pid)[0]
subprocess.run(["xdotool", "windowactivate", "--sync", main_window], check=False)
time.sleep(4)  # the song decodes

boxes = []
shots = 0


def answer_boxes(started):
    global shots
    while len(windows(app.pid)) > 1:
        text = box_texts()
        boxes.append((time.monotonic() - started, text))
        if shots < 3:
            subprocess.run(["import", "-window", "root",
                            os.path.join(out, "box-%d.png" % shots)], check=False)
            shots += 1
        key("alt+y" if "？" in text and rng.random() < 0.5 else "Escape")
        time.sleep(0.3)


# Half speed; A at 1 s, B 4 s later (as heard), the loop on.
for _ in range(10):
    key("minus")
key("F2")
time.sleep(2)
key("F4")
time.sleep(8)
key("F6")
key("F11")

started = time.monotonic()
beat = 0.5
taps = edits = analyses = 0
on_melody_page = False
last_analysis = started
next_beat = time.monotonic()
while time.monotonic() - started < minutes * 60:
    answer_boxes(started)
    if app.poll() is not None:
        boxes.append((time.monotonic() - started, "(the window died: %d)" % app.returncode))
        break
    # Late 30 ms on average, spread 35 ms, never before the previous tap.
    at = next_beat + max(-0.08, rng.gauss(0.030, 0.035))
    while time.monotonic() < at:
        time.sleep(0.002)
    key("ctrl")
    taps += 1
    next_beat += beat
    now = time.monotonic()
    if not on_melody_page and now - started > 30:
        key("p")
        on_melody_page = True
    elif on_melody_page and now - last_analysis > 60:
        key("shift+F10")
        time.sleep(0.3)
        key("Down", "Return")  # the menu's first entry, "解析"
        analyses += 1
        last_analysis = now
    elif on_melody_page and rng.random() < 0.6:
        time.sleep(rng.uniform(0.05, 0.2))
        key(rng.choice(["F7", "F8", "Left", "Right"]))
        edits += 1
answer_boxes(started)
subprocess.run(["import", "-window", "root", os.path.join(out, "end.png")], check=False)
app.terminate()
try:
    app.wait(10)
except subprocess.TimeoutExpired:
    app.kill()
    boxes.append((time.monotonic() - started, "(the window did not exit in 10 s)"))

with open(os.path.join(out, "boxes.txt"), "w") as f:
    for at, text in boxes:
        f.write("%7.1f s  %s\n" % (at, text))
kinds = {}
for _, text in boxes:
    kinds[text] = kinds.get(text, 0) + 1
print("%.1f min, %d taps, %d edits, %d analyses, %d boxes" %
      (minutes, taps, edits, analyses, len(boxes)))
for text, count in sorted(kinds.items(), key=lambda kv: -kv[1]):
    print("%5d  %s" % (count, text))
