#!/usr/bin/env bash
# The bots' match table: dm_arena for each bot count and seed (default 4, 8, 16 and 32 bots, seeds 1 and
# 2, 600 simulated seconds), one scripts/match.sh run each, then one Markdown row per run. Not a test: a
# measurement for bench/README.md.
#   usage: scripts/match_table.sh [SECONDS] [SEEDS] [BOT COUNTS]    e.g. scripts/match_table.sh 600 "1 2" "4 8"
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}
seeds=${2:-1 2}
counts=${3:-4 8 16 32}
out=build/match/table
mkdir -p "$out"
for n in $counts; do
  for seed in $seeds; do
    scripts/match.sh "$n" "$seconds" "$seed" "$out/${n}_$seed.json" >/dev/null &
  done
done
wait
python3 - "$out" "$counts" "$seeds" <<'PY'
import json, sys
out, counts, seeds = sys.argv[1], sys.argv[2].split(), sys.argv[3].split()
print("| bots | seed | kills/bot-min | hit rate | engaged without firing | enemy switches/bot-min | trips to a missing item | kills with best weapon | best weapon held | longest stand-still s | routes given up | bots never firing |")
print("|---|---|---|---|---|---|---|---|---|---|---|---|")
for n in counts:
    for seed in seeds:
        j = json.load(open(f"{out}/{n}_{seed}.json"))
        r, bots = j["run"], j["bots"]
        held = sum(b["best_weapon_held"] for b in bots) / max(1, len(bots))
        gaveup = sum(b["routes_given_up"] for b in bots)
        print(f"| {n} | {seed} | {r['kills_per_bot_minute']:.2f} | {100 * r['hit_rate']:.0f} % | "
              f"{100 * r['engaged_without_firing']:.1f} % | {r['enemy_switches_per_bot_minute']:.2f} | "
              f"{100 * r['item_trips_item_missing']:.1f} % | {100 * r['kills_with_best_weapon']:.0f} % | "
              f"{100 * held:.0f} % | {r['longest_stand_still_seconds']:.1f} | {gaveup} | {r['bots_that_never_fired']} |")
PY
