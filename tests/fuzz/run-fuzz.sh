#!/usr/bin/env bash
# Builds a fuzz target with clang and libFuzzer (AddressSanitizer and UndefinedBehaviorSanitizer
# on) and runs it for a bounded time from a corpus seeded for it:
#   phrase_file        the phrase file fixtures
#   note_model_reader  a small graph the target writes itself
#   song_decoder       a few frames in each format, written at the start by fuzz_song_seeds
# Usage: run-fuzz.sh SOURCE_DIR BUILD_DIR SECONDS TARGET
set -euo pipefail
src=$1
out=$2
seconds=$3
target=$4

built=("fuzz_$target")
[ "$target" = song_decoder ] && built+=(fuzz_song_seeds)
cmake -S "$src" -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKAVREL_WITH_APP=OFF -DKAVREL_FUZZ=ON >/dev/null
cmake --build "$out" --target "${built[@]}" -j 2

corpus="$out/$target-corpus"
mkdir -p "$corpus" "$out/$target-crashes"
options=(-timeout=10)
case $target in
  phrase_file)
    cp "$src"/tests/fixtures/*-kvrl.txt "$corpus"/
    options+=(-dict="$src/tests/fuzz/phrase-file.dict") ;;
  note_model_reader)
    export KAVREL_FUZZ_SEEDS="$corpus"
    options+=(-dict="$src/tests/fuzz/note-model.dict") ;;
  song_decoder)
    "$out/fuzz_song_seeds" "$corpus"
    export LSAN_OPTIONS="suppressions=$src/tests/fuzz/song-decoder.supp"
    options=(-timeout=20) ;;
  *)
    echo "run-fuzz.sh: no fuzz target $target" >&2
    exit 2 ;;
esac
exec "$out/fuzz_$target" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 \
  -print_final_stats=1 "${options[@]}" -artifact_prefix="$out/$target-crashes/" "$corpus"
