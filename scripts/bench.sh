#!/usr/bin/env bash
# Builds the benchmarks in an optimised build folder and runs them; arguments go to Google Benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
gen=()
command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
cmake -S . -B build-release "${gen[@]}" -DCMAKE_BUILD_TYPE=Release -DTARVEX_TESTS=OFF >/dev/null
cmake --build build-release -j "$(nproc 2>/dev/null || echo 2)" --target tarvex_bench
exec build-release/bench/tarvex_bench "$@"
