#!/usr/bin/env bash
# Builds the benchmarks in an optimised build folder and runs every benchmark program in turn; arguments
# go to Google Benchmark (e.g. --benchmark_filter=AStar --benchmark_repetitions=5).
#   scripts/bench.sh --quick   a few iterations of each, in the test build (build/), to show they run (CI)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
dir=build-release
args=()
if [ "${1:-}" = "--quick" ]; then
  shift
  dir=build
  args=(--benchmark_min_time=0.01)
  export TARVEX_BENCH_TICKS=20
fi
gen=()
command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
if [ "$dir" = build-release ]; then
  cmake -S . -B "$dir" "${gen[@]}" -DCMAKE_BUILD_TYPE=Release -DTARVEX_TESTS=OFF >/dev/null
else
  cmake -S . -B "$dir" "${gen[@]}" >/dev/null
fi
cmake --build "$dir" -j "$(nproc 2>/dev/null || echo 2)" --target tarvex_benchmarks
for b in tarvex_bench astar_bench nearest_bench file_bench frame_bench; do
  if [ -x "$dir/bench/$b" ]; then
    echo "== $b"
    "$dir/bench/$b" "${args[@]}" "$@"
  else
    echo "== $b: not built (a benchmark-only library is missing)"
  fi
done
