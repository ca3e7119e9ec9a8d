#!/usr/bin/env bash
# Punch-in as a user does it in the real window: a song looped between A (~1 s) and B (~5 s),
# eight melody taps in the first pass and three in the second (a take to B), "解析" from the
# list's menu, the loop off and three taps over the analysed melody from the start (a take
# from its first tap to its last), then Ctrl+Z. Under Xvfb with openbox, on a private
# PulseAudio server with a null sink; a screenshot after each stage goes to the out folder, and
# the keys pressed and the boxes that came up are counted.
#   bench/punch_in_session.sh build SONG [out-folder]
set -uo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:?usage: punch_in_session.sh build SONG [out]}")
song=$(realpath "${2:?a song of at least 6 s}")
out=${3:-$(mktemp -d)}
if [ -z "${KAVREL_BUS_STARTED:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" env KAVREL_BUS_STARTED=1 \
    dbus-run-session -- bash "$0" "$build" "$song" "$out"
fi
mkdir -p "$out"
home=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$home"' EXIT
. bench/desktop_session.sh
start_window_manager "$out"
start_sound_server "$home" "$out"
export QT_QPA_PLATFORM=xcb
cp "$build/kavrel" "$home/kavrel"
eval "$("$build/tests/e2e_layout_probe")"
"$home/kavrel" "$song" >"$out/kavrel.log" 2>&1 &
for _ in $(seq 100); do
  WIN=$(xdotool search --onlyvisible --name '^Kavrel$' 2>/dev/null | head -1 || true)
  [ -n "$WIN" ] && break; sleep 0.1
done
windows() { xdotool search --onlyvisible --name '^Kavrel$' 2>/dev/null | wc -l; }
boxes=0
count_boxes() { local n; n=$(windows); if [ "$n" -gt 1 ]; then boxes=$((boxes + n - 1)); echo "box at $1"; fi; }
sleep 4
xdotool windowactivate --sync "$WIN"
info=$(xwininfo -id "$WIN"); CX=$(echo "$info" | awk '/Absolute upper-left X/ {print $4}'); CY=$(echo "$info" | awk '/Absolute upper-left Y/ {print $4}')
keys=0
k() { xdotool key "$@"; keys=$((keys + $#)); }
k p; sleep 0.3                      # Melody page
k F2; sleep 1.0; k F4; sleep 4.0; k F6; k F11; k F3   # A at ~1 s, B at ~5 s, loop, back to A
sleep 0.3
for i in 1 2 3 4 5 6 7 8; do k ctrl; sleep 0.45; done  # pass 1: eight taps
count_boxes pass1
sleep 0.6                            # through B back to A
sleep 1.0
for i in 1 2 3; do k ctrl; sleep 0.45; done           # pass 2: a take in the middle
count_boxes pass2
sleep 2.5
k F2; sleep 0.5
import -window root "$out/1-after-takes.png"
xdotool mousemove --sync $((CX + ListView1_X)) $((CY + ListView1_Y)) click 3; sleep 0.4
k Down Return; sleep 0.8
count_boxes analyse
while [ "$(windows)" -gt 1 ]; do import -window root "$out/box.png"; xdotool key Return; sleep 0.4; done
import -window root "$out/2-analysed.png"
k F11; k F3; k F2; sleep 2.3          # loop off, from the start
for i in 1 2 3; do k ctrl; sleep 0.45; done           # a take over the analysed melody
k F2; sleep 0.5
count_boxes pass3
count_boxes after
import -window root "$out/3-punched-in.png"
k ctrl+z; sleep 0.5
import -window root "$out/4-undone.png"
echo "keys=$keys boxes=$boxes screenshots in $out"
