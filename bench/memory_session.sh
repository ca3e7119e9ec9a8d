#!/usr/bin/env bash
# The whole program's memory in a user's session: the real window under Xvfb with openbox, a
# private PulseAudio null sink, a song (five minutes or more) decoded, its onsets found and its
# pitches heard while it plays, and the built-in synthesizer sounding notes entered on the
# Melody page. Reads VmRSS every half second and VmHWM at the end, for each of RUNS runs.
#   bench/memory_session.sh build SONG [runs] [seconds] [soundfont] [out]
# SONG: a real recording of five minutes or more (bench/tile_song.py makes one from a shorter
# one); soundfont: a .sf2 to choose in kavrel.ini instead of the default ("" for it); out: a
# folder to keep each run's screenshot and logs in.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:?usage: memory_session.sh build SONG [runs] [seconds] [soundfont]}")
song=${2:?a song of five minutes or more (bench/tile_song.py makes one)}
[ -f "$song" ] || { echo "no song at $song" >&2; exit 1; }
song=$(realpath "$song")
runs=${3:-3}
seconds=${4:-90}
soundfont=${5:-}
keep=${6:-}
if [ -z "${KAVREL_BUS_STARTED:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" env KAVREL_BUS_STARTED=1 \
    dbus-run-session -- bash "$0" "$build" "$song" "$runs" "$seconds" "$soundfont" "$keep"
fi
if [ -n "$keep" ]; then
  mkdir -p "$keep"
  out=$(realpath "$keep")
  trap 'kill $(jobs -p) 2>/dev/null || true' EXIT
else
  out=$(mktemp -d)
  trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$out"' EXIT
fi

. bench/desktop_session.sh
start_window_manager "$out"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb

for run in $(seq "$runs"); do
  home="$out/run-$run"
  start_sound_server "$home" "$home"
  # A fresh kavrel.ini beside the program, as a portable copy keeps it.
  cp "$build/kavrel" "$home/kavrel"
  if [ -n "$soundfont" ]; then
    # The user's own soundfonts folder, as if it were installed there, and chosen.
    mkdir -p "$home/.local/share/soundfonts"
    ln -s "$(realpath "$soundfont")" "$home/.local/share/soundfonts/$(basename "$soundfont")"
    printf '[setting]\nSoundFont=%s\n' "$home/.local/share/soundfonts/$(basename "$soundfont")" \
      >"$home/kavrel.ini"
  fi
  /usr/bin/python3 bench/memory_session.py "$home/kavrel" "$song" "$seconds" "$home" \
    | sed "s/^/run $run: /"
  kill "$pulse" 2>/dev/null || true
  wait "$pulse" 2>/dev/null || true
done
