#!/usr/bin/env bash
# An evening on dm_arena with the bot quota, loaded the way a real server loads the plugin: humans join and
# leave (and the map changes), and at every status the server holds the quota's number of players, filled
# with bots, never fewer humans than joined; the quota set by the command is written into config.ini.
#   usage: bot_quota.sh TARVEX_SIM TARVEX_SO PACKAGE_DIR SOURCE_DIR
set -euo pipefail
sim=$1 so=$2 package=$3 src=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/hl2mp"
cp -r "$package/addons" "$tmp/hl2mp/"
cat > "$tmp/script.txt" <<'SCRIPT'
tarvex bot quota 5
@3 status
@3.1 sim_connect Alice STEAM_0:0:1
@5 status
@5.1 sim_connect Bob STEAM_0:0:2
@5.2 sim_connect Carol STEAM_0:0:3
@8 status
@8.1 sim_connect Dave STEAM_0:0:4
@9 sim_connect Erin STEAM_0:0:5
@10 sim_connect Frank STEAM_0:0:6
@13 status
@13.1 sim_disconnect Frank
@13.2 sim_disconnect Erin
@13.3 sim_disconnect Dave
@16 status
@16.1 changelevel dm_arena
@20 status
@20.1 sim_disconnect Alice
@20.2 sim_disconnect Bob
@20.3 sim_disconnect Carol
@24 status
SCRIPT
out=$("$sim" --map "$src/sim/maps/dm_arena.json" --plugin "$so" --game-dir "$tmp/hl2mp" --maxplayers 8 \
  --script "$tmp/script.txt" --seconds 25 --seed 5 2>&1)
# One "time humans bots" line per status.
counts=$(awk '/^map: .* players:/ { if (t != "") print t, h, b; t = $6; h = 0; b = 0; next }
              /^#[0-9]+ / && t != "" { if ($0 ~ /" BOT /) ++b; else ++h }
              END { if (t != "") print t, h, b }' <<<"$out")
# At 3, 5, 8, 13, 16, 20 (after the map change) and 24 seconds.
expected="0 5
1 4
3 2
6 0
3 2
3 2
0 5"
status=0
if [ "$(cut -d' ' -f2- <<<"$counts")" != "$expected" ]; then
  echo "players at each status (time humans bots):"
  echo "$counts"
  echo "expected (humans bots):"
  echo "$expected"
  status=1
fi
if grep -qE 'Assert failed|Check failed' <<<"$out"; then
  echo "assertion lines in the run:"
  grep -E 'Assert failed|Check failed' <<<"$out" | head -5
  status=1
fi
grep -q '^bot_quota = 5$' "$tmp/hl2mp/addons/tarvex/config.ini" || { echo "config.ini does not hold bot_quota = 5"; status=1; }
[ $status -eq 0 ] && echo "the quota held through the evening" || grep -v ' -> ' <<<"$out" | tail -30
exit $status
