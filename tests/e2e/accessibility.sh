#!/usr/bin/env bash
# What a screen reader reads, over the real accessibility bus (AT-SPI): the tempo and the step
# count after Ctrl taps, and tap times that stay the X server's while a listener holds keys.
set -euo pipefail
if [ -z "${KAVREL_BUS_STARTED:-}" ]; then
  exec env KAVREL_BUS_STARTED=1 dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/lib/driver.sh"
tools="$(cd "$(dirname "$1")" && pwd)/tests"

prepare_home "$1"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
start_window_manager
# The screen reader runs first, as it does for its user. Debian's python, where
# python3-pyatspi lives, whatever python3 comes first on the PATH.
reader_log="$HOME_DIR/reader.log"
/usr/bin/python3 "$(dirname "$0")/lib/screen_reader.py" "$tools/e2e_ctrl_press_recorder" \
  >"$reader_log" 2>&1 &
reader=$!
# Up to 30 s: on a loaded machine the bus and the registry take their time, and a window
# started before the reader listens is never heard.
for _ in $(seq 300); do
  grep -q listening "$reader_log" && break
  sleep 0.1
done
grep -q listening "$reader_log" || fail "the screen reader never started listening"
start_kavrel
xdotool windowactivate --sync "$WIN"
status=0
wait "$reader" || status=$?
cat "$reader_log" >&2
[ "$status" -eq 0 ] || fail "what the screen reader reads"
