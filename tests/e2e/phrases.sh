#!/usr/bin/env bash
# The phrase book and its file, driven as a user would: tap a melody on the Melody page,
# analyse it, give a title and a phrase name, store the phrase from the "フレーズ保存" menu and
# save the file. Then a fresh start: drop the file on the window, recall the phrase, store it
# again under another name and save; the file shows the recalled melody unchanged.
set -euo pipefail
source "$(dirname "$0")/lib/driver.sh"
tools="$(cd "$(dirname "$1")" && pwd)/tests"

prepare_home "$1"
works="$HOME_DIR/works"
mkdir -p "$works"
printf '[setting]\nSaveFilePath=%s/\n' "$works" >"$HOME_DIR/kavrel.ini"
start_window_manager
eval "$("$tools/e2e_layout_probe")"

# Waits for a message box and answers it with Enter (OK, or the default button).
answer_box() {
  for _ in $(seq 50); do
    [ "$(kavrel_windows)" -gt 1 ] && break
    sleep 0.1
  done
  [ "$(kavrel_windows)" -gt 1 ] || fail "no message box after $1"
  xdotool key Return
  sleep 0.4
}

click() {
  local x=$((CLIENT_X + $1)) y=$((CLIENT_Y + $2))
  xdotool mousemove --sync "$x" "$y" click "${3:-1}"
  sleep 0.4
}

# Replaces the text of an edit box by typing. (Ctrl+A would be a tap: Ctrl taps are taken
# whatever has the focus.)
type_into() {
  click "$1" "$2"
  xdotool key End shift+Home Delete
  xdotool type --delay 40 "$3"
  sleep 0.2
}

# Opens the store menu with the left button on "フレーズ保存" and picks 新規(&N).
store_as_new() {
  click "$Button1_X" "$Button1_Y"
  xdotool key n
  sleep 0.4
}

file_lines() { iconv -f CP932 -t UTF-8 "$1" | tr -d '\r'; }

# --- first session: capture, store, save ---
start_kavrel
read_geometry
xdotool windowactivate --sync "$WIN"
capture_and_analyse
type_into "$Edit3_X" "$Edit3_Y" "e2etitle"
type_into "$Edit4_X" "$Edit4_Y" "intro"
store_as_new
click "$Button19_X" "$Button19_Y"
answer_box "saving" # 保存しました

saved="$works/e2etitle-kvrl.txt"
[ -f "$saved" ] || fail "no file $saved: $(ls "$works")"
mapfile -t lines < <(file_lines "$saved")
[ "${lines[0]}" = "#START" ] && [ "${lines[2]}" = "e2etitle" ] || fail "header: ${lines[*]:0:3}"
[ "${lines[10]}" = "DATA" ] && [ "${lines[13]}" = "BIKOU" ] && [ "${lines[14]}" = "intro" ] ||
  fail "phrase block: ${lines[*]:10:5}"
# Five taps: a start row and four note rows, 7 * 5 + 6 phrase lines after "DATA".
[ "${#lines[@]}" -eq $((10 + 42 + 1)) ] || fail "${#lines[@]} lines in the file"
[ "${lines[51]}" = "END" ] && [ "${lines[52]}" = "#END" ] || fail "file end: ${lines[*]:50}"
# The analysis gave the first note a length and the default pitch, and the work its
# minimum interval and resolution.
[[ "${lines[26]}" =~ ^[1-9][0-9]*$ ]] && [ "${lines[*]:27:3}" = "4 C 60" ] ||
  fail "first note after the analysis: ${lines[*]:23:7}"
[ -n "${lines[7]}" ] && [ -n "${lines[8]}" ] || fail "work settings: ${lines[*]:4:6}"
first_melody=("${lines[@]:22:29}")
close_kavrel

# --- second session: drop the file, recall, store again, save ---
start_kavrel
read_geometry
"$tools/e2e_drag_source" "$saved" >/dev/null 2>&1 &
DRAG_PID=$!
trap 'kill $DRAG_PID 2>/dev/null || true; cleanup' EXIT
source_win=""
for _ in $(seq 50); do
  source_win=$(xdotool search --onlyvisible --name '^kavrel drag source$' 2>/dev/null | head -1 || true)
  [ -n "$source_win" ] && break
  sleep 0.1
done
[ -n "$source_win" ] || fail "the drag source did not appear"
xdotool windowmove --sync "$source_win" 0 0
sleep 0.3
eval "$(xdotool getwindowgeometry --shell "$source_win" | sed 's/^/SRC_/')"
xdotool mousemove --sync $((SRC_X + 40)) $((SRC_Y + 40)) mousedown 1
sleep 0.3
target_x=$((CLIENT_X + ListView1_X))
target_y=$((CLIENT_Y + ListView1_Y))
for step in 1 2 3 4 5 6 7 8 9 10; do
  xdotool mousemove $((SRC_X + 40 + (target_x - SRC_X - 40) * step / 10)) \
    $((SRC_Y + 40 + (target_y - SRC_Y - 40) * step / 10))
  sleep 0.1
done
sleep 0.3
xdotool mouseup 1
sleep 0.8
kill $DRAG_PID 2>/dev/null || true

xdotool windowactivate --sync "$WIN"
# The first entry of the phrase list, then "フレーズ呼び出し".
click "$LBBikouList_X" $((LBBikouList_TOP + 10))
click "$Button18_X" "$Button18_Y"
close_any_box
type_into "$Edit4_X" "$Edit4_Y" "again"
store_as_new
click "$Button19_X" "$Button19_Y"
answer_box "saving again"

mapfile -t lines < <(file_lines "$saved")
[ "${lines[2]}" = "e2etitle" ] || fail "title after the drop: ${lines[2]}"
# The header, two blocks of "DATA" and 41 phrase lines, "#END".
[ "${#lines[@]}" -eq $((10 + 2 * 42 + 1)) ] || fail "${#lines[@]} lines after storing again: ${lines[*]}"
[ "${lines[14]}" = "intro" ] && [ "${lines[56]}" = "again" ] || fail "names: ${lines[14]} ${lines[56]}"
second_melody=("${lines[@]:64:29}")
[ "${first_melody[*]}" = "${second_melody[*]}" ] ||
  fail "recalled melody differs: ${first_melody[*]} / ${second_melody[*]}"
close_kavrel
echo "phrases: 1 passed, 0 failed"
