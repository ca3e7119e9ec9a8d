#!/usr/bin/env bash
# A Ctrl tap on an analysed melody asks "クリアしていいですか？" once: answered No (Escape or
# Return, the default), no second box follows and the melody stays.
set -euo pipefail
source "$(dirname "$0")/lib/driver.sh"
tools="$(cd "$(dirname "$1")" && pwd)/tests"

prepare_home "$1"
start_window_manager
eval "$("$tools/e2e_layout_probe")"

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
capture_and_analyse

for answer in Escape Return; do
  xdotool key ctrl
  wait_for_windows 2 || fail "no question after a Ctrl tap on the analysed melody"
  xdotool key "$answer"
  sleep 1
  [ "$(kavrel_windows)" -eq 1 ] || fail "the question came again after $answer"
done
