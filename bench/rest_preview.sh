#!/usr/bin/env bash
# Rests in the real window: a melody entered by key with rests in it (y, u), previewed through
# the built-in synthesizer and recorded from the sound server, and the stretches of sound and
# silence printed. Under Xvfb with openbox, on a private PulseAudio server with a null sink.
# The tempo is tapped by xdotool every 500 ms (exact taps, give or take xdotool's delay); the
# notes are typed, not tapped. Screenshots of the list and the bar roll go to the out folder.
#   bench/rest_preview.sh build [out-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:?usage: rest_preview.sh build [out]}")
out=${2:-$(mktemp -d)}
if [ -z "${KAVREL_BUS_STARTED:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" env KAVREL_BUS_STARTED=1 \
    dbus-run-session -- bash "$0" "$build" "$out"
fi
mkdir -p "$out"
home=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$home"' EXIT

. bench/desktop_session.sh
start_window_manager "$out"
start_sound_server "$home" "$out"

export QT_QPA_PLATFORM=xcb
"$build/kavrel" >"$out/kavrel.log" 2>&1 &
window=
for _ in $(seq 100); do
  window=$(xdotool search --name '^Kavrel$' 2>/dev/null | head -1 || true)
  [ -n "$window" ] && break
  sleep 0.2
done
[ -n "$window" ] || { echo "no window" >&2; exit 1; }
sleep 2
xdotool windowactivate --sync "$window"
key() { xdotool key "$@"; sleep 0.3; }

for _ in $(seq 9); do xdotool key ctrl; sleep 0.5; done  # the tempo, about ♩= 120
key p; key F9
# A quarter, a rest made a quarter with →, two eighths and a sixteenth; the first eighth a
# tone up, the second turned into a rest.
key w; key y; key Right; key Right; key Right; key e; key e; key r
key Down; key F8; key F8; key Down; key u
import -window root "$out/list.png"
for _ in $(seq 5); do key Up; done
parec -d session.monitor --format=s16le --rate=44100 --channels=1 >"$out/preview.raw" &
recorder=$!
sleep 0.5
key Menu; key Down; key Down; key Down; key Return  # 試聴♪
sleep 4
kill "$recorder"
import -window root "$out/preview.png"

/usr/bin/python3 - "$out/preview.raw" <<'PY'
import array, math, sys
samples = array.array('h', open(sys.argv[1], 'rb').read())
rate, window = 44100, 882  # 20 ms
levels = [math.sqrt(sum(x * x for x in samples[i:i + window]) / window)
          for i in range(0, len(samples) - window, window)]
sounding = [level > 200 for level in levels]
runs, start = [], 0
for i in range(1, len(sounding) + 1):
    if i == len(sounding) or sounding[i] != sounding[start]:
        runs.append((sounding[start], start * 20, i * 20))
        start = i
onsets = [s for loud, s, _ in runs if loud]
for loud, s, e in runs:
    print(f"{'sound' if loud else 'quiet'} {s:5d}-{e:5d} ms ({e - s} ms)")
print("onset to onset:", [b - a for a, b in zip(onsets, onsets[1:])], "ms")
PY
echo "expected: 8 and 4 sixteenths of 分解能= (shown in $out/preview.png)"
