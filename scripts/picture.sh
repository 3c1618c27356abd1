#!/usr/bin/env bash
# Plays a long match of eight bots on the bundled arena (10 minutes unless --seconds says otherwise) and
# draws its picture over the waypoint graph: build/picture/match.svg, and match.png when rsvg-convert
# (package librsvg2-bin) is there. Extra arguments go to tarvex-sim.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
gen=()
command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
cmake -S . -B build "${gen[@]}" >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target tarvex_package tarvex-sim
out=build/picture
game=$out/hl2mp
rm -rf "$out"
mkdir -p "$game"
cp -r build/package/addons "$game/"
cp sim/maps/waypoints/*.way "$game/addons/tarvex/waypoints/"
build/sim/tarvex-sim --map sim/maps/dm_arena.json --plugin build/plugin/tarvex.so --game-dir "$game" \
  --script sim/scripts/eight_bots.txt --seconds 600 --quiet --svg "$out/match.svg" \
  --svg-waypoints "$game/addons/tarvex/waypoints/dm_arena.way" "$@"
if command -v rsvg-convert >/dev/null 2>&1; then
  rsvg-convert "$out/match.svg" -o "$out/match.png"
  echo "$out/match.svg $out/match.png"
else
  echo "$out/match.svg"
fi
