#!/usr/bin/env bash
# The song in the real window (bench_song_window): under Xvfb without a window manager, on an
# accessibility bus of its own so that the melody list is read as a screen reader reads it.
#   bench/song_window.sh build [taps per speed] [seconds per CPU span]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
if [ -z "${KAVREL_BUS_STARTED:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" env KAVREL_BUS_STARTED=1 \
    dbus-run-session -- bash "$0" "$build" "$@"
fi
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
"$build/bench/bench_song_window" "$build/kavrel" bench/song_window_view.py "$@"
