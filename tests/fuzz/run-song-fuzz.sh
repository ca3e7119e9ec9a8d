#!/usr/bin/env bash
# Builds the song decoder fuzz target with clang and libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs it for a bounded time, seeded with a few small songs
# written at the start.
# Usage: run-song-fuzz.sh SOURCE_DIR BUILD_DIR SECONDS
set -euo pipefail
src=$1
out=$2
seconds=$3

cmake -S "$src" -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKAVREL_WITH_APP=OFF -DKAVREL_FUZZ=ON >/dev/null
cmake --build "$out" --target fuzz_song_decoder fuzz_song_seeds -j 2

corpus="$out/song-corpus"
mkdir -p "$corpus" "$out/song-crashes"
"$out/fuzz_song_seeds" "$corpus"
exec "$out/fuzz_song_decoder" -max_total_time="$seconds" -max_len=65536 -timeout=20 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$out/song-crashes/" "$corpus"
