#!/usr/bin/env bash
# A user's session in the real window: a song looped between A and B at half speed, tempo and
# melody taps through the loop's jumps, the list's edit keys in between, and every box that
# comes up counted, read over the accessibility bus and answered as a user would (Escape).
# Under Xvfb with openbox, on a private PulseAudio server with a null sink.
#   bench/loop_session.sh build SONG [minutes] [out-folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:?usage: loop_session.sh build SONG [minutes] [out]}")
song=$(realpath "${2:?a song to loop}")
minutes=${3:-10}
out=${4:-$(mktemp -d)}
if [ -z "${KAVREL_BUS_STARTED:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" env KAVREL_BUS_STARTED=1 \
    dbus-run-session -- bash "$0" "$build" "$song" "$minutes" "$out"
fi
mkdir -p "$out"
home=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$home"' EXIT

. bench/desktop_session.sh
start_window_manager "$out"

start_sound_server "$home" "$out"

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
cp "$build/kavrel" "$home/kavrel"
/usr/bin/python3 bench/loop_session.py "$home/kavrel" "$song" "$minutes" "$out"
