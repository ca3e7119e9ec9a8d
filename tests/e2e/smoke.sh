#!/usr/bin/env bash
# The real binary: starts where kavrel.ini says, keeps its height, writes kavrel.ini on exit.
set -euo pipefail
source "$(dirname "$0")/lib/driver.sh"

prepare_home "$1"
printf '[position]\nTop=60\nLeft=90\n\n[setting]\nSaveFilePath=/tmp/works/\nKeytiming=250\n' \
  >"$HOME_DIR/kavrel.ini"
start_window_manager
start_kavrel

# The window manager frames the window a moment after it is mapped.
for _ in $(seq 30); do
  read_geometry
  [ "$FRAME_X" -eq 90 ] && [ "$FRAME_Y" -eq 60 ] && break
  sleep 0.1
done
[ "$FRAME_X" -eq 90 ] && [ "$FRAME_Y" -eq 60 ] || fail "window at $FRAME_X,$FRAME_Y, not 90,60"
[ "$FRAME_H" -ge 640 ] || fail "initial frame height $FRAME_H"

xdotool windowsize "$WIN" 872 400
sleep 0.5
read_geometry
[ "$FRAME_H" -ge 640 ] || fail "frame height $FRAME_H after resizing to 400"

xdotool windowmove "$WIN" 200 150
sleep 0.5
read_geometry
close_kavrel

ini="$HOME_DIR/kavrel.ini"
grep -qx "Top=$FRAME_Y" "$ini" || fail "Top not written: $(cat "$ini")"
grep -qx "Left=$FRAME_X" "$ini" || fail "Left not written: $(cat "$ini")"
grep -qx "Keytiming=250" "$ini" || fail "Keytiming lost: $(cat "$ini")"
grep -q "SaveFilePath=/tmp/works/" "$ini" || fail "SaveFilePath lost: $(cat "$ini")"
echo "smoke: 1 passed, 0 failed"
