#!/usr/bin/env bash
# Builds the plugin and the simulated server, installs the package into a fresh game folder and runs a
# deathmatch on the bundled arena. Extra arguments go to tarvex-sim (e.g. --seconds 60).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
gen=()
command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
cmake -S . -B build "${gen[@]}" >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target tarvex_package tarvex-sim
game=build/demo/hl2mp
rm -rf build/demo
mkdir -p "$game"
cp -r build/package/addons "$game/"
cp sim/maps/waypoints/*.way "$game/addons/tarvex/waypoints/"
exec build/sim/tarvex-sim --map sim/maps/dm_arena.json --plugin build/plugin/tarvex.so \
  --game-dir "$game" --script sim/scripts/demo.txt --seconds 60 --svg build/demo/arena.svg \
  --svg-waypoints "$game/addons/tarvex/waypoints/dm_arena.way" "$@"
