#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build-fuzz/ and runs one of them for SECONDS, starting from its seed corpus in fuzz/corpus/TARGET.
#   scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
# TARGET: waypoint_file, ini_file, config, client_command or map_file. Inputs that reach new code are
# kept in build-fuzz/corpus/TARGET; an input that fails is written to build-fuzz/findings/TARGET/ and the
# script fails. A finding becomes a regression test: see fuzz/README.md.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 2 ]; then
  echo "usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2
if [ ! -f "fuzz/${target}_fuzz.cpp" ]; then
  echo "fuzz.sh: no fuzz target $target (fuzz/${target}_fuzz.cpp)" >&2
  exit 2
fi
scripts/deps.sh
gen=()
command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
CC=clang CXX=clang++ cmake -S . -B build-fuzz "${gen[@]}" -DTARVEX_FUZZ=ON -DTARVEX_TESTS=OFF -DTARVEX_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$(nproc 2>/dev/null || echo 2)" --target "fuzz_$target"

corpus=build-fuzz/corpus/$target
findings=build-fuzz/findings/$target
mkdir -p "$corpus" "$findings"
# The targets write their files below $TMPDIR: a folder of this run's own, on a memory file system when
# there is one, so that the saves' syncs cost little.
base=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
TMPDIR=$(mktemp -d "$base/tarvex_fuzz.XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The first corpus folder takes what libFuzzer finds; the seeds in the repository stay as they are.
"build-fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
  -artifact_prefix="$findings/" "$@" "$corpus" "fuzz/corpus/$target"
