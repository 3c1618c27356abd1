#!/usr/bin/env bash
# Soak: HOURS simulated hours of play with the plugin library, on a dedicated and on a listen server side
# by side (tarvex-soak; what it does is described at the top of soak/soak.cpp). Prints per simulated hour
# the frames, the resident memory of the process and the heap the plugin holds; fails on a crash, a failed
# assertion, or either figure growing by more than 5 % after the first hour. Not part of the tests.
#   scripts/soak.sh [--sanitize] HOURS [SEED]
# --sanitize: the sanitizer build in build-asan/ (AddressSanitizer with leak detection,
# UndefinedBehaviorSanitizer); the plugin's heap is then counted through AddressSanitizer's hooks.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
flags=()
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan
  flags=(-DTARVEX_SANITIZE=ON -DTARVEX_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
  shift
fi
if [ $# -lt 1 ]; then
  echo "usage: scripts/soak.sh [--sanitize] HOURS [SEED]" >&2
  exit 2
fi
hours=$1
seed=${2:-1}
scripts/deps.sh
gen=()
command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
cmake -S . -B "$dir" "${gen[@]}" "${flags[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc 2>/dev/null || echo 2)" --target tarvex tarvex_package tarvex-soak
# The plugin's callers are read from the allocation stacks: at least two frames of them.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:malloc_context_size=8
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

work=$(mktemp -d "${TMPDIR:-/tmp}/tarvex_soak.XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
pids=()
for kind in dedicated listen; do
  game=$work/$kind/hl2mp
  mkdir -p "$game"
  cp -r "$dir/package/addons" "$game/"
  cp sim/maps/waypoints/*.way "$game/addons/tarvex/waypoints/"
  # The package's own copy of the library: a build meanwhile does not change what the next reload loads.
  args=(--plugin "$game/addons/tarvex/bin/tarvex.so" --game-dir "$game" --hours "$hours" --seed "$seed")
  [ "$kind" = listen ] && args+=(--listen)
  "$dir/soak/tarvex-soak" "${args[@]}" > "$work/$kind.txt" 2>&1 &
  pids+=($!)
done
for i in 0 1; do
  wait "${pids[$i]}" || status=1
done
for kind in dedicated listen; do
  cat "$work/$kind.txt"
  echo
done
[ $status -eq 0 ] && echo "soak passed" || echo "soak FAILED"
exit $status
