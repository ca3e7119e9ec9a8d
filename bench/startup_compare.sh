#!/usr/bin/env bash
# Start-up of Kavrel against a bare Qt window showing the same Japanese captions, in
# alternating rounds so that both see the same machine: each round takes the median of RUNS
# launches of each, and the ratios of the rounds are summarised. Run under an X server:
#   xvfb-run -a -s "-screen 0 1280x1024x24" bench/startup_compare.sh build [rounds] [runs]
set -euo pipefail
build=${1:-build}
rounds=${2:-10}
runs=${3:-5}
probe="$build/bench/bench_startup_probe"
# "…: map 44.1 ms, resident 31.5 MB (median of 5)" -> "44.1 31.5"
figures() { sed -E 's/.*map ([0-9.]+) ms, resident ([0-9.]+) MB.*/\1 \2/'; }
for _ in $(seq "$rounds"); do
  read -r bareMs bareMb < <("$probe" "$runs" "$build/bench/bench_bare_window" --japanese | figures)
  read -r ownMs ownMb < <("$probe" "$runs" "$build/kavrel" | figures)
  echo "$bareMs $bareMb $ownMs $ownMb"
done | awk '
  { bm[NR] = $1; bb[NR] = $2; km[NR] = $3; kb[NR] = $4; tr[NR] = $3 / $1; mr[NR] = $4 / $2 }
  function median(a, n,   i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
  }
  END {
    n = NR
    t = median(tr, n); m = median(mr, n)  # sorts tr: its ends are then the extremes
    printf "bare window, Japanese captions: map %.1f ms, resident %.1f MB\n", median(bm, n), median(bb, n)
    printf "Kavrel:                         map %.1f ms, resident %.1f MB\n", median(km, n), median(kb, n)
    printf "ratio (median of %d rounds):     time x%.2f (x%.2f to x%.2f), memory x%.2f\n", n, t, tr[1], tr[n], m
  }'
