#!/usr/bin/env bash
# What an idle window costs: CPU time and wake-ups (voluntary context switches over all its
# threads) per second over a quiet stretch, for the bare Qt window and for Kavrel just after
# start and holding a melody of 200 tapped rows. Run under an X server (openbox is started):
#   xvfb-run -a bench/idle_load.sh build [seconds] [kavrel binary]
set -euo pipefail
build=${1:-build}
seconds=${2:-10}
ticks_per_second=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
wakeups() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n}'; }

# Prints "cpu% wake-ups/s" for process $1 over $seconds.
measure() {
  local pid=$1 t0 w0 t1 w1
  t0=$(cpu_ticks "$pid")
  w0=$(wakeups "$pid")
  sleep "$seconds"
  t1=$(cpu_ticks "$pid")
  w1=$(wakeups "$pid")
  awk -v t=$((t1 - t0)) -v w=$((w1 - w0)) -v s="$seconds" -v hz="$ticks_per_second" \
    'BEGIN {printf "%6.2f %% of a core, %7.1f wake-ups/s\n", 100 * t / hz / s, w / s}'
}

start() {
  "$@" >/dev/null 2>&1 &
  pid=$!
  sleep 2 # mapped and settled
}

home=$(mktemp -d)
trap 'kill ${pid:-} ${wm:-} 2>/dev/null || true; rm -rf "$home"' EXIT
# A window manager gives the window the focus, as on a desktop.
openbox >/dev/null 2>&1 &
wm=$!
sleep 1
cp "${3:-$build/kavrel}" "$home/kavrel"

start "$build/bench/bench_bare_window"
printf 'bare Qt window            '
measure "$pid"
kill "$pid"

start "$home/kavrel"
win=$(xdotool search --onlyvisible --name '^Kavrel$' | head -1)
xdotool windowactivate --sync "$win"
sleep 1
printf 'Kavrel after start        '
measure "$pid"
xdotool key p # the Melody page: every tap is a row
for _ in $(seq 200); do xdotool key ctrl; done
sleep 1
printf 'Kavrel with 200 rows      '
measure "$pid"
