#!/usr/bin/env bash
# Runs the benchmarks under Xvfb after building them: start-up beside a bare Qt window, and
# tap timing fidelity, preview onset accuracy, audition latency, the preview's onsets at a JACK
# port, the built-in synthesizer's onsets in a sound server's output; then the phrase file, the
# window with a large phrase book and the note lengths the analysis rules get right from
# human-like tapping, the song decoded and played, and the song in the real window (first sound,
# CPU, tap stamps, memory). Figures go to standard output.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
cmake --build "$build" --target kavrel bench_bare_window bench_startup_probe bench_tap_fidelity \
  bench_preview_timing bench_phrase_file bench_quantise_accuracy bench_snap_accuracy bench_audition \
  bench_jack_onsets   bench_synth_onsets bench_undo bench_large_book bench_song bench_song_strip \
  bench_pitch bench_song_window bench_pitch_candidates bench_line_range bench_punch_in >/dev/null
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "
  echo '== start-up against a bare window with the same Japanese captions (alternating rounds) =='
  bench/startup_compare.sh '$build' 10 5
  echo '== tap timing fidelity: |recorded interval - server interval| =='
  QT_QPA_PLATFORM=xcb '$build/bench/bench_tap_fidelity'
  echo '== preview onset accuracy: 160 notes against their schedule, while the window repaints =='
  QT_QPA_PLATFORM=xcb '$build/bench/bench_preview_timing'
"
echo '== audition and preview start at a JACK port (dummy driver, 256 frames) =='
"$build/bench/bench_audition"
echo '== preview onsets where a JACK port receives them: RtMidi beside our own JACK client =='
"$build/bench/bench_jack_onsets"
echo '== the built-in synthesizer at a private null sink: its own driver beside the audio stream =='
"$build/bench/bench_synth_onsets"
echo '== opening and saving 1,000 phrases of 170 rows, against iconv on the same file =='
"$build/bench/bench_phrase_file"
echo '== the window with 100 and 10,000 phrases: store, move, key, idle; saving 10,000 phrases =='
QT_QPA_PLATFORM=offscreen "$build/bench/bench_large_book" 2>/dev/null
echo '== note lengths right from human-like tapping, under each analysis rule =='
"$build/bench/bench_quantise_accuracy"
echo '== note lengths from taps jittered by 35 ms, before and after snapping them to the song =='
"$build/bench/bench_snap_accuracy"
echo '== undo history: 1,000 steps over a book of 1,000 phrases and a melody of 160 notes =='
"$build/bench/bench_undo"
echo '== a five-minute MP3: open to playable, full decode, memory; CPU at 50 % and 100 % speed =='
"$build/bench/bench_song"
echo '== the song strip over a five-minute song: a position step beside drawing the waveform anew =='
QT_QPA_PLATFORM=offscreen "$build/bench/bench_song_strip" 2>/dev/null
echo '== the note model over a two-minute rendered song on one core: time per minute, memory =='
"$build/bench/bench_pitch" 2
echo '== the song in the real window: first sound, CPU per state, tap stamps at 50 % and 100 %, memory =='
bench/song_window.sh "$build"
echo '== pitch candidates of tapped notes: three timbres over three mixes, time per minute of song =='
"$build/bench/bench_pitch_candidates" 300
echo '== the 音域 on real recordings: old and wider defaults against the range found in the line =='
recordings=${KAVREL_RECORDINGS:-../shared/recordings}
if [ -d "$recordings" ]; then
  "$build/bench/bench_line_range" "$recordings"
else
  echo "skipped: no recordings at $recordings (set KAVREL_RECORDINGS)"
fi
echo '== punch-in on the real Filosax takes, tapped late and exactly =='
if [ -d "$recordings" ]; then
  "$build/bench/bench_punch_in" "$recordings"
else
  echo "skipped: no recordings at $recordings (set KAVREL_RECORDINGS)"
fi
