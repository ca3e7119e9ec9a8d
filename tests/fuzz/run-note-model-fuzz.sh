#!/usr/bin/env bash
# Builds the note model reader's fuzz target with clang and libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs it for a bounded time, seeded with a small graph the
# target writes itself.
# Usage: run-note-model-fuzz.sh SOURCE_DIR BUILD_DIR SECONDS
set -euo pipefail
src=$1
out=$2
seconds=$3

cmake -S "$src" -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKAVREL_WITH_APP=OFF -DKAVREL_FUZZ=ON >/dev/null
cmake --build "$out" --target fuzz_note_model_reader -j 2

corpus="$out/note-model-corpus"
mkdir -p "$corpus" "$out/note-model-crashes"
KAVREL_FUZZ_SEEDS="$corpus" exec "$out/fuzz_note_model_reader" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -dict="$src/tests/fuzz/note-model.dict" -artifact_prefix="$out/note-model-crashes/" "$corpus"
