#!/usr/bin/env bash
# Generates waypoints on every map of the OpenArena corpus (Debian's openarena-081-maps) in the simulated
# server and prints one line per map: the generation's report and its time in frames and server seconds.
# A figure for the lead, not a test.
#   usage: scripts/generator_corpus.sh [BUILD_DIR] [PK3] [MAP...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
pk3=${2:-/usr/share/games/openarena/baseoa/pak1-maps.pk3}
shift 2 2>/dev/null || shift $#
maps=("$@")
if [ ${#maps[@]} -eq 0 ]; then
  mapfile -t maps < <(unzip -Z1 "$pk3" | sed -n 's#^maps/\(.*\)\.bsp$#\1#p')
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/hl2mp"
cp -r "$build/package/addons" "$tmp/hl2mp/"
rm -f "$tmp/hl2mp/addons/tarvex/waypoints/"*.way
printf 'tarvex waypoint generate\n' > "$tmp/script.txt"
for map in "${maps[@]}"; do
  report=$("$build/sim/tarvex-sim" --map "$pk3:maps/$map.bsp" --plugin "$build/plugin/tarvex.so" \
    --game-dir "$tmp/hl2mp" --script "$tmp/script.txt" --seconds 120 2>&1 | grep -o 'Waypoints generated:.*' || true)
  echo "$map: ${report:-no report within 120 s}"
done
