#!/usr/bin/env bash
# Why spawn points and items stay uncovered after `tarvex waypoint generate`: runs the generator on maps of
# the OpenArena corpus in the simulated server with debug logging and prints the generator's "Uncovered"
# lines per map, then the count of each cause over all maps. A diagnosis for developers, not a test.
#   usage: scripts/generator_diagnosis.sh [BUILD_DIR] [PK3] [MAP...]
#   JOBS=3 runs that many maps at once (default 3).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
pk3=${2:-/usr/share/games/openarena/baseoa/pak1-maps.pk3}
shift 2 2>/dev/null || shift $#
maps=("$@")
if [ ${#maps[@]} -eq 0 ]; then
  mapfile -t maps < <(unzip -Z1 "$pk3" | sed -n 's#^maps/\(.*\)\.bsp$#\1#p')
fi
jobs=${JOBS:-3}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf 'tarvex waypoint generate\n' > "$tmp/script.txt"

run_map() {
  local map=$1 dir="$tmp/$1"
  mkdir -p "$dir/hl2mp"
  cp -r "$build/package/addons" "$dir/hl2mp/"
  rm -f "$dir/hl2mp/addons/tarvex/waypoints/"*.way
  sed -i 's/^console_log_level = .*/console_log_level = debug/' "$dir/hl2mp/addons/tarvex/config.ini"
  "$build/sim/tarvex-sim" --map "$pk3:maps/$map.bsp" --plugin "$build/plugin/tarvex.so" \
    --game-dir "$dir/hl2mp" --script "$tmp/script.txt" --seconds 120 > "$dir/out.txt" 2>&1 || true
  {
    echo "== $map: $(grep -o 'Waypoints generated:.*' "$dir/out.txt" || echo 'no report within 120 s')"
    grep -o 'Uncovered .*' "$dir/out.txt" || true
  } > "$tmp/$map.txt"
}

running=0
for map in "${maps[@]}"; do
  run_map "$map" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait
for map in "${maps[@]}"; do cat "$tmp/$map.txt"; done
echo "== causes over ${#maps[@]} maps"
cat "$tmp"/*.txt | sed -n 's/^Uncovered [^:]*: \([a-z ]*\):.*/\1/p' | sort | uniq -c | sort -rn
