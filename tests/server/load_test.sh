#!/usr/bin/env bash
# Runs the real-ABI host on the server build's tarvex.so in a temporary game folder holding the shipped
# config.ini. With the simulated build's folder, also checks that its tarvex.so refuses this host, runs
# the same steps in tarvex-sim and compares the config.ini and waypoint file both wrote.
#   usage: load_test.sh REAL_ABI_HOST TARVEX_SO SOURCE_DIR [SIM_BUILD_DIR]
set -euo pipefail
host=$1 so=$2 source=$3 sim_build=${4:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for game in host sim; do
  mkdir -p "$tmp/$game/hl2mp/addons/tarvex"
  cp "$source/dist/addons/tarvex/config.ini" "$tmp/$game/hl2mp/addons/tarvex/"
done

# A plugin exports its factory and nothing else: no tier1 or kest symbol may reach the server's namespace.
exports=$(nm -D --defined-only "$so" | awk '{print $3}')
if [ "$exports" != "CreateInterface" ]; then
  echo "tarvex.so must export only CreateInterface; it exports:"
  echo "$exports"
  exit 1
fi

status=0
"$host" "$so" "$tmp/host/hl2mp" > "$tmp/host.log" 2>&1 || status=$?
if [ $status -ne 0 ] || grep -q "Assert failed" "$tmp/host.log"; then
  cat "$tmp/host.log"
  echo "the real-ABI host failed (status $status)"
  exit 1
fi
tail -1 "$tmp/host.log"

if [ -z "$sim_build" ]; then
  echo "no simulated build given: the same-bytes check against tarvex-sim is skipped"
  exit 0
fi
# The simulated build's library on this host, as on a real server: it must refuse to load.
if ! "$host" "$sim_build/plugin/tarvex.so" "$tmp/host/hl2mp" --expect-refusal > "$tmp/refusal.log" 2>&1; then
  cat "$tmp/refusal.log"
  echo "the simulated build's tarvex.so did not refuse the real-ABI host"
  exit 1
fi
echo "the simulated build's tarvex.so refuses to load on the real-ABI host"
sim="$sim_build/sim/tarvex-sim"
[ -x "$sim" ] || { echo "no tarvex-sim in $sim_build"; exit 1; }
"$sim" --map "$source/sim/maps/flat_room.json" --plugin "$sim_build/plugin/tarvex.so" --game-dir "$tmp/sim/hl2mp" \
  --script "$source/tests/server/same_steps.txt" --quiet
for file in config.ini waypoints/flat_room.way; do
  if ! cmp "$tmp/host/hl2mp/addons/tarvex/$file" "$tmp/sim/hl2mp/addons/tarvex/$file"; then
    echo "$file differs between the server build on the real-ABI host and the simulated build"
    status=1
  fi
done
[ $status -eq 0 ] && echo "config.ini and waypoints/flat_room.way are the same bytes in both builds"
exit $status
