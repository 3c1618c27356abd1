#!/usr/bin/env bash
# Builds the plugin and the simulated server, installs the package into a fresh game folder and runs a
# deathmatch: on the bundled arena, or with `--map NAME` on a map of the OpenArena corpus (oa_dm1, ...),
# a .bsp or .json file, or PAK.pk3:maps/NAME.bsp. Other arguments go to tarvex-sim (e.g. --seconds 60).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
map=sim/maps/dm_arena.json
name=dm_arena
args=()
while [ $# -gt 0 ]; do
  if [ "$1" = "--map" ] && [ $# -ge 2 ]; then
    case "$2" in
      */*|*.json|*.bsp|*.pk3:*) map="$2" ;;
      *) map="/usr/share/games/openarena/baseoa/pak1-maps.pk3:maps/$2.bsp" ;;
    esac
    name=$(basename "${2##*:}"); name=${name%.*}
    shift 2
  else
    args+=("$1")
    shift
  fi
done
gen=()
command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
cmake -S . -B build "${gen[@]}" >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target tarvex_package tarvex-sim
game=build/demo/hl2mp
rm -rf build/demo
mkdir -p "$game"
cp -r build/package/addons "$game/"
# Waypoints shipped for a map go with it; on a map without them the bots stand and fight.
cp sim/maps/waypoints/*.way "$game/addons/tarvex/waypoints/"
# The picture: build/demo/arena.svg for the bundled arena, build/demo/NAME.svg for another map; with the
# map's waypoints drawn under the trails when there are some.
picture="build/demo/$name.svg"
[ "$name" = dm_arena ] && picture=build/demo/arena.svg
waypoints="$game/addons/tarvex/waypoints/$name.way"
extra=()
[ -f "$waypoints" ] && extra=(--svg-waypoints "$waypoints")
exec build/sim/tarvex-sim --map "$map" --plugin build/plugin/tarvex.so \
  --game-dir "$game" --script sim/scripts/demo.txt --seconds 60 --svg "$picture" \
  ${extra[@]+"${extra[@]}"} ${args[@]+"${args[@]}"}
