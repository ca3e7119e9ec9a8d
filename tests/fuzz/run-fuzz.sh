#!/usr/bin/env bash
# Builds the phrase file fuzz target with clang and libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs it for a bounded time, seeded with the fixtures.
# Usage: run-fuzz.sh SOURCE_DIR BUILD_DIR SECONDS
set -euo pipefail
src=$1
out=$2
seconds=$3

cmake -S "$src" -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKAVREL_WITH_APP=OFF -DKAVREL_FUZZ=ON >/dev/null
cmake --build "$out" --target fuzz_phrase_file -j 2

corpus="$out/corpus"
mkdir -p "$corpus" "$out/crashes"
cp "$src"/tests/fixtures/*-kvrl.txt "$corpus"/
exec "$out/fuzz_phrase_file" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -dict="$src/tests/fuzz/phrase-file.dict" -artifact_prefix="$out/crashes/" "$corpus"
