#!/usr/bin/env bash
# A Ctrl tap on an analysed melody asks "クリアしていいですか？" once: answered No (Escape or
# Return, the default), no second box follows and the melody stays.
set -euo pipefail
source "$(dirname "$0")/lib/driver.sh"
tools="$(cd "$(dirname "$1")" && pwd)/tests"

prepare_home "$1"
start_window_manager
eval "$("$tools/e2e_layout_probe")"

# Visible top-level windows named Kavrel: the main window plus any message box.
kavrel_windows() { xdotool search --onlyvisible --name '^Kavrel$' 2>/dev/null | wc -l; }
wait_for_windows() {
  for _ in $(seq 30); do
    [ "$(kavrel_windows)" -eq "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

start_kavrel
read_geometry
xdotool windowactivate --sync "$WIN"
xdotool key p # the Melody page
sleep 0.3
for _ in 1 2 3 4 5; do
  xdotool key ctrl
  sleep 0.3
done
# 解析, the first item of the list's menu.
xdotool mousemove --sync $((CLIENT_X + ListView1_X)) $((CLIENT_Y + ListView1_Y)) click 3
sleep 0.4
xdotool key Down Return
sleep 0.5
while [ "$(kavrel_windows)" -gt 1 ]; do
  xdotool key Return
  sleep 0.4
done

for answer in Escape Return; do
  xdotool key ctrl
  wait_for_windows 2 || fail "no question after a Ctrl tap on the analysed melody"
  xdotool key "$answer"
  sleep 1
  [ "$(kavrel_windows)" -eq 1 ] || fail "the question came again after $answer"
done
