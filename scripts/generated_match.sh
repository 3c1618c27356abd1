#!/usr/bin/env bash
# Compares bots on dm_arena's hand-laid waypoints with bots on waypoints the plugin generates: the same
# fixed-seed 8-bot match on each graph, kills per bot-minute. A figure for the lead, not a test.
#   usage: scripts/generated_match.sh [BUILD_DIR] [SECONDS] [SEEDS...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build} seconds=${2:-300}
shift 2 2>/dev/null || shift $# 
seeds=("$@")
[ ${#seeds[@]} -gt 0 ] || seeds=(1 2 3)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One match; prints the frags of all bots and the generation report when there is one.
match() {
  local graph=$1 seed=$2 dir="$tmp/$1-$2"
  mkdir -p "$dir/hl2mp"
  cp -r "$build/package/addons" "$dir/hl2mp/"
  rm -f "$dir/hl2mp/addons/tarvex/waypoints/"*.way
  local start=1
  {
    if [ "$graph" = generated ]; then
      echo "tarvex waypoint generate"
      echo "sim_wait 12"
      start=13
    else
      mkdir -p "$dir/hl2mp/addons/tarvex/waypoints"
      cp sim/maps/waypoints/dm_arena.way "$dir/hl2mp/addons/tarvex/waypoints/"
    fi
    for _ in 1 2 3 4 5 6 7 8; do echo "tarvex bot add"; done
    echo "@$((start + seconds - 1)) status"
  } > "$dir/script.txt"
  local out
  out=$("$build/sim/tarvex-sim" --map sim/maps/dm_arena.json --plugin "$build/plugin/tarvex.so" \
    --game-dir "$dir/hl2mp" --script "$dir/script.txt" --seconds $((start + seconds)) --seed "$seed" 2>&1)
  grep -o 'Waypoints generated:.*' <<<"$out" | head -1 >&2 || true
  grep -E '^#[0-9]+ .* BOT ' <<<"$out" | awk '{for (i = 1; i < NF; ++i) if ($i == "frags") s += $(i + 1)} END {print s + 0}'
}

for graph in hand-laid generated; do
  total=0
  for seed in "${seeds[@]}"; do
    frags=$(match "$graph" "$seed")
    echo "$graph seed $seed: $frags frags"
    total=$((total + frags))
  done
  awk -v t="$total" -v n="${#seeds[@]}" -v s="$seconds" -v g="$graph" \
    'BEGIN {printf "%s: %.2f kills per bot-minute (%d frags, %d matches of %d s, 8 bots)\n", g, t / (n * 8 * s / 60), t, n, s}'
done
