#!/usr/bin/env bash
# One deathmatch on dm_arena with the shipped package and waypoints, and its match report: kills, shots,
# hit rate, engaged time without firing, enemy switches, item trips, weapons, stand-stills, routes given up.
#   usage: scripts/match.sh BOTS SECONDS SEED [OUT]
# The report is written to OUT (default build/match/report.json) and OUT.txt; the table is printed.
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "usage: $0 BOTS SECONDS SEED [OUT]" >&2
  exit 2
fi
bots=$1 seconds=$2 seed=$3
cd "$(dirname "$0")/.."
out=${4:-build/match/report.json}
if [ ! -x build/sim/tarvex-sim ] || [ ! -f build/plugin/tarvex.so ] || [ ! -d build/package/addons ]; then
  scripts/deps.sh
  gen=()
  command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
  cmake -S . -B build "${gen[@]}" >/dev/null
  cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target tarvex_package tarvex-sim >/dev/null
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/hl2mp" "$(dirname "$out")"
cp -r build/package/addons "$tmp/hl2mp/"
cp sim/maps/waypoints/*.way "$tmp/hl2mp/addons/tarvex/waypoints/"
for _ in $(seq "$bots"); do echo "tarvex bot add"; done > "$tmp/script.txt"
build/sim/tarvex-sim --map sim/maps/dm_arena.json --plugin build/plugin/tarvex.so --game-dir "$tmp/hl2mp" \
  --maxplayers "$(( bots > 32 ? bots : 32 ))" --script "$tmp/script.txt" --seconds "$seconds" --seed "$seed" \
  --stats "$out" --quiet
cat "$out.txt"
