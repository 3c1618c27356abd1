#!/usr/bin/env bash
# A half-minute deathmatch on dm_arena with the shipped waypoints, loaded the way a real server loads
# the plugin: the bots must find their way, fight and score, and nothing may assert.
#   usage: deathmatch.sh TARVEX_SIM TARVEX_SO PACKAGE_DIR SOURCE_DIR
set -euo pipefail
sim=$1 so=$2 package=$3 src=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/hl2mp"
cp -r "$package/addons" "$tmp/hl2mp/"
cp "$src"/sim/maps/waypoints/*.way "$tmp/hl2mp/addons/tarvex/waypoints/"
cat > "$tmp/script.txt" <<'SCRIPT'
tarvex bot add
tarvex bot add
tarvex bot add
@29 status
SCRIPT
out=$("$sim" --map "$src/sim/maps/dm_arena.json" --plugin "$so" --game-dir "$tmp/hl2mp" \
  --script "$tmp/script.txt" --seconds 30 --seed 3 2>&1)
status=0
if grep -qE 'Assert failed|Check failed' <<<"$out"; then
  echo "assertion lines in the run:"
  grep -E 'Assert failed|Check failed' <<<"$out" | head -5
  status=1
fi
frags=$(grep -E '^#[0-9]+ .* BOT ' <<<"$out" | awk '{for (i = 1; i < NF; ++i) if ($i == "frags") s += $(i + 1)} END {print s + 0}')
if [ -z "$frags" ] || [ "$frags" -le 0 ]; then
  echo "the bots scored no frags in 30 seconds"
  status=1
fi
moved=$(grep -cE '^#[0-9]+ .* BOT .* pos ' <<<"$out" || true)
[ "$moved" -eq 3 ] || { echo "expected 3 bots in the status, got $moved"; status=1; }
[ $status -eq 0 ] && echo "bots scored $frags frags" || grep -v ' -> ' <<<"$out" | tail -20
exit $status
