#!/usr/bin/env bash
# Builds the plugin and the simulated server, then runs a deathmatch on the bundled arena.
set -euo pipefail
cd "$(dirname "$0")/.."
gen=()
command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
cmake -S . -B build "${gen[@]}" >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target tarvex tarvex-sim
exec build/sim/tarvex-sim --map sim/maps/dm_arena.json --plugin build/plugin/tarvex.so \
  --game-dir build/demo/hl2mp --script sim/scripts/demo.txt --svg build/demo/arena.svg "$@"
