#!/usr/bin/env bash
# Builds every benchmark in bench/ (Release) and runs them one after another, then repeats the
# `figure <name> <value>` lines they printed, so that runs can be compared figure by figure.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$top/build-bench"

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DKESTRILAN_BUILD_BENCH=ON \
      -DKESTRILAN_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target kestrilan_benchmarks

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
export QT_QPA_PLATFORM=offscreen
# Each benchmark is a bench_* executable; it prints its own table and its `figure` lines.
for bench in "$build"/bench/bench_*; do
    [ -x "$bench" ] || continue
    echo "== $(basename "$bench")"
    "$bench" | tee -a "$log"
done

# The same at the ledger size the goals of a long-kept ledger are set for.
for run in "bench_actions 200000" "bench_startup 200000"; do
    echo "== $run"
    # shellcheck disable=SC2086
    "$build"/bench/$run | tee -a "$log"
done

echo
echo "== figures"
grep -E '^figure [A-Za-z0-9_]+ ' "$log"
