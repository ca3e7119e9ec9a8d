#!/usr/bin/env bash
# Launches Kavrel again and again on a loaded machine and counts the launches that die on a
# signal other than the SIGTERM that ends it: each launch waits for the window to map, lets it
# live up to a second, then ends it. Core files of crashed launches are kept in the output
# folder. Run under an X server:
#   xvfb-run -a -s "-screen 0 1280x1024x24" bench/startup_stress.sh build/kavrel [launches] [out]
# The load: LOAD busy loops (one per core by default), so start-ups are slow as on a busy
# desktop.
set -uo pipefail
binary=$(realpath "${1:-build/kavrel}")
launches=${2:-100}
out=${3:-$(mktemp -d)}
mkdir -p "$out"

openbox >/dev/null 2>&1 &
wm=$!
load=()
for _ in $(seq "${LOAD:-$(nproc)}"); do
  (while :; do :; done) &
  load+=($!)
done
trap 'kill "$wm" "${load[@]}" 2>/dev/null' EXIT
sleep 1

ulimit -c unlimited
crashes=0
slow=0
for i in $(seq "$launches"); do
  home=$(mktemp -d)
  cp "$binary" "$home/kavrel"
  started=$(date +%s%N)
  (cd "$home" && exec ./kavrel >"$home/log" 2>&1) &
  pid=$!
  mapped=""
  for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || break
    if xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; then
      mapped=$(($(date +%s%N) - started))
      break
    fi
    sleep 0.01
  done
  # The reported crash came up to a second after mapping.
  sleep 0.$((RANDOM % 9 + 1))
  kill -TERM "$pid" 2>/dev/null
  wait "$pid"
  status=$?
  ms=$((${mapped:-0} / 1000000))
  [ "$ms" -gt 1000 ] && slow=$((slow + 1))
  if [ "$status" -gt 128 ] && [ "$status" -ne 143 ]; then
    crashes=$((crashes + 1))
    echo "launch $i: signal $((status - 128)) (mapped after ${ms} ms)"
    mkdir -p "$out/crash-$i"
    cp "$home"/log "$home"/core* "$out/crash-$i/" 2>/dev/null
  fi
  rm -rf "$home"
done
echo "$launches launches, $crashes crashed, $slow mapped after more than 1 s; cores in $out"
