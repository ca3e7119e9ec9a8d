# Helpers for driving the real kavrel binary under Xvfb. Sourced by the end-to-end tests.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Starts openbox (a window manager gives frames, activation and Alt+F4) and waits for it. It
# starts in well under a second; once on a loaded CI machine it never did, so an openbox that
# ended or hung is started again, and what it printed is shown. Comes after prepare_home.
start_window_manager() {
  local log="$HOME_DIR/openbox.log"
  for attempt in 1 2 3; do
    openbox >"$log" 2>&1 &
    WM_PID=$!
    for _ in $(seq 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return 0
      kill -0 "$WM_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill "$WM_PID" 2>/dev/null || true
    wait "$WM_PID" 2>/dev/null || true
    echo "openbox did not start (try $attempt), it printed:" >&2
    cat "$log" >&2
  done
  fail "openbox did not start"
}

# Copies the binary into a fresh folder of its own, so its kavrel.ini lands there.
prepare_home() {
  HOME_DIR=$(mktemp -d)
  cp "$1" "$HOME_DIR/kavrel"
}

# Starts kavrel from HOME_DIR and waits until its window is mapped; sets APP_PID and WIN.
start_kavrel() {
  "$HOME_DIR/kavrel" >"$HOME_DIR/stdout.log" 2>&1 &
  APP_PID=$!
  WIN=""
  for _ in $(seq 100); do
    WIN=$(xdotool search --onlyvisible --name '^Kavrel$' 2>/dev/null | head -1 || true)
    [ -n "$WIN" ] && break
    sleep 0.1
  done
  [ -n "$WIN" ] || fail "the Kavrel window did not appear"
  sleep 0.5
}

# Client position and size, and the frame extents the window manager gives it.
read_geometry() {
  local info
  info=$(xwininfo -id "$WIN")
  CLIENT_X=$(echo "$info" | awk '/Absolute upper-left X/ {print $4}')
  CLIENT_Y=$(echo "$info" | awk '/Absolute upper-left Y/ {print $4}')
  CLIENT_H=$(echo "$info" | awk '/Height:/ {print $2}')
  read -r EXT_LEFT EXT_RIGHT EXT_TOP EXT_BOTTOM < <(xprop -id "$WIN" _NET_FRAME_EXTENTS |
    sed -e 's/.*= //' -e 's/,//g')
  FRAME_X=$((CLIENT_X - EXT_LEFT))
  FRAME_Y=$((CLIENT_Y - EXT_TOP))
  FRAME_H=$((CLIENT_H + EXT_TOP + EXT_BOTTOM))
}

# Closes the window as a user would (Alt+F4) and waits for the program to end.
close_kavrel() {
  for _ in 1 2 3; do
    xdotool windowactivate --sync "$WIN"
    # Alt held down on its own first: openbox does not always see it in a chord sent at once.
    xdotool keydown alt
    xdotool key F4
    xdotool keyup alt
    for _ in $(seq 20); do
      kill -0 "$APP_PID" 2>/dev/null || return 0
      sleep 0.1
    done
  done
  fail "kavrel did not end after Alt+F4"
}

# Visible top-level windows named Kavrel: the main window plus any message box.
kavrel_windows() { xdotool search --onlyvisible --name '^Kavrel$' 2>/dev/null | wc -l; }

# Closes the boxes an unfinished step of the melody work may show, with Enter.
close_any_box() {
  while [ "$(kavrel_windows)" -gt 1 ]; do
    xdotool key Return
    sleep 0.4
  done
}

# From the Tempo page: the Melody page, five Ctrl taps, then "解析", the first item of the
# list's menu opened with a right click (the layout probe gives the list's place); any box
# the analysis shows is closed.
capture_and_analyse() {
  xdotool key p
  sleep 0.3
  for _ in 1 2 3 4 5; do
    xdotool key ctrl
    sleep 0.3
  done
  xdotool mousemove --sync $((CLIENT_X + ListView1_X)) $((CLIENT_Y + ListView1_Y)) click 3
  sleep 0.4
  xdotool key Down Return
  sleep 0.5
  close_any_box
}

cleanup() {
  kill "${APP_PID:-}" "${WM_PID:-}" 2>/dev/null || true
  if [ -n "${HOME_DIR:-}" ]; then rm -rf "$HOME_DIR"; fi
}
trap cleanup EXIT
