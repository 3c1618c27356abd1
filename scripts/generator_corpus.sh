#!/usr/bin/env bash
# Measures generated waypoints on every map of the OpenArena corpus (Debian's openarena-081-maps) in the
# simulated server. Per map, each step a run of its own with the shipped package:
#   1. generate (default spacing and budget) and save the graph; the report gives waypoints, paths, spawn
#      points and items covered, components and the generation's server time;
#   2. path-test bots walk a sample of the saved graph's paths (`tarvex-way sample`: up to PATHS paths of the
#      largest strongly connected part, a tenth of them kept for each path type, seed 1), one bot at a time,
#      each given TEST_SECONDS; a path counts as walked when its bot says "path test done";
#   3. an 8-bot match of MATCH_SECONDS, seed 1, on the saved graph: kills per bot-minute from `--stats`.
# Prints one table row per map and, at the end, the paths walked per path type; keeps every run's console
# text, the graphs and the failed paths in OUT; failed.txt says for each what became of a bot that walked it
# again alone and, for a plain or damage path, of a player walked straight along it by the script (a player
# who falls or cannot move there shows a path the generator should not have made). A figure for the lead,
# not a test.
#   usage: scripts/generator_corpus.sh [BUILD_DIR] [PK3] [MAP...]   (a MAP is a name in PK3, or a .json or
#          .bsp file: scripts/generator_corpus.sh build "" sim/maps/dm_arena.json)
#   environment: OUT (default BUILD_DIR/corpus), JOBS maps at once (3), PATHS (200), TEST_SECONDS (15),
#   MATCH_SECONDS (300)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
pk3=${2:-/usr/share/games/openarena/baseoa/pak1-maps.pk3}
shift 2 2>/dev/null || shift $#
export BUILD=$build PK3=$pk3
export OUT=${OUT:-$build/corpus} PATHS=${PATHS:-200} TEST_SECONDS=${TEST_SECONDS:-15}
export MATCH_SECONDS=${MATCH_SECONDS:-300}
jobs=${JOBS:-3}

# An administrator who may save waypoints and start path tests; he joins only for the moment of a command,
# so that he never stands in a bot's way.
admin_steam=STEAM_0:0:1
admin() {
  printf '%s sim_connect admin %s\nsim_client admin %s\nsim_disconnect admin\n' "$1" "$admin_steam" "$2"
}

# A failed path walked again by a bot alone on a fresh server, its feet position seen every tick: what
# happened to it (the ends' eye heights z1 z2 given). A bot that a jump pad throws rises far above both ends,
# a teleporter moves it farther in a tick (100 units) than anything else can.
walk_alone() {
  local from=$1 to=$2 z1=$3 z2=$4
  { admin @2 "tarvex bot test $from $to"
    awk -v n=$((TEST_SECONDS * 67)) 'BEGIN { for (i = 0; i <= n; ++i) printf "@%.3f status\n", 2 + i * 0.015 }'
  } > "$dir/alone.txt"
  "${sim[@]}" --script "$dir/alone.txt" --seconds $((3 + TEST_SECONDS)) 2>&1 |
    awk -v z1="$z1" -v z2="$z2" '
      / -> path test done, leaving\./ { done = 1 }
      / BOT .* pos / { for (i = 1; i <= NF; ++i) if ($i == "pos") { x = $(i + 1); y = $(i + 2); z = $(i + 3) + 64 }
        if (n++ == 0) { sx = x; sy = y }
        else if ((x - px) ^ 2 + (y - py) ^ 2 + (z - pz) ^ 2 > 100 ^ 2) moved = 1
        if ((x - sx) ^ 2 + (y - sy) ^ 2 > far) far = (x - sx) ^ 2 + (y - sy) ^ 2
        if (z > top) top = z
        px = x; py = y; pz = z }
      END {
        high = z1 > z2 ? z1 : z2; low = z1 < z2 ? z1 : z2
        if (done) what = "walked"
        else if (moved) what = "teleported"
        else if (top > high + 96) what = "thrown up (a jump pad?)"
        else if (far < 16 ^ 2) what = "never moved 16 units"
        else if (pz < low - 96) what = "fell"
        else what = "did not arrive"
        printf "%s, eye at the end (%.0f %.0f %.0f)\n", what, px, py, pz }'
}

# A player whom the script walks straight from a plain or damage path's start to its end (no jump, no duck):
# whether the way itself holds, to tell the bot's faults from the path's. Positions of the two eyes given.
walk_line() {
  local x1=$1 y1=$2 z1=$3 x2=$4 y2=$5 z2=$6
  printf 'sim_connect walker STEAM_0:0:9\n@1 sim_pos walker %s %s %s\n@1.05 sim_walk walker %s %s %s\n@%d status\n' \
    "$x1" "$y1" "$(awk -v z="$z1" 'BEGIN { print z - 64 }')" "$x2" "$y2" "$(awk -v z="$z2" 'BEGIN { print z - 64 }')" \
    $((1 + TEST_SECONDS)) > "$dir/line.txt"
  "${sim[@]}" --script "$dir/line.txt" --seconds $((2 + TEST_SECONDS)) 2>&1 |
    awk -v x1="$x1" -v y1="$y1" -v x2="$x2" -v y2="$y2" -v z1="$z1" -v z2="$z2" '
      /"walker" .* pos / { for (i = 1; i <= NF; ++i) if ($i == "pos") { x = $(i + 1); y = $(i + 2); z = $(i + 3) + 64 }; seen = 1 }
      END {
        low = z1 < z2 ? z1 : z2
        if (!seen) what = "left the server"
        else if ((x - x2) ^ 2 + (y - y2) ^ 2 < 16 ^ 2 && (z - z2) ^ 2 < 56 ^ 2) what = "arrives"
        else if ((x - x1) ^ 2 + (y - y1) ^ 2 < 16 ^ 2) what = "cannot move"
        else if (z < low - 96) what = "falls"
        else what = "stops"
        printf "%s, eye at the end (%.0f %.0f %.0f)\n", what, x, y, z }'
}

measure_map() {
  # A map of the archive by its name, or a map file (a JSON map of the simulated server, a .bsp) by its path.
  local map=$1 file="$PK3:maps/$1.bsp"
  if [[ $map == *.json || $map == *.bsp ]]; then
    file=$map
    map=$(basename "${map%.*}")
  fi
  local dir="$OUT/$map"
  rm -rf "$dir"
  mkdir -p "$dir/hl2mp"
  cp -r "$BUILD/package/addons" "$dir/hl2mp/"
  rm -f "$dir/hl2mp/addons/tarvex/waypoints/"*.way
  printf '%s = waypoint bot\n' "$admin_steam" >> "$dir/hl2mp/addons/tarvex/config.ini"
  local sim=("$BUILD/sim/tarvex-sim" --map "$file" --plugin "$BUILD/plugin/tarvex.so"
    --game-dir "$dir/hl2mp")
  local way="$dir/hl2mp/addons/tarvex/waypoints/$map.way"

  { echo "tarvex waypoint generate"; admin @118 "tarvex waypoint save"; } > "$dir/generate.txt"
  "${sim[@]}" --script "$dir/generate.txt" --seconds 120 > "$dir/generate.log" 2>&1 || true
  local report
  report=$(grep -o 'Waypoints generated:.*' "$dir/generate.log" | head -1 || true)
  if [ -z "$report" ] || [ ! -f "$way" ]; then
    echo "| $map | no graph within 118 s of server time |" > "$dir/row.md"
    return
  fi
  cp "$way" "$dir/generated.way"

  "$BUILD/tools/tarvex-way" sample "$way" --count "$PATHS" --seed 1 > "$dir/paths.txt"
  local n=0 t
  while read -r from to _; do
    t=$((2 + n * (TEST_SECONDS + 1)))
    admin "@$t" "tarvex bot test $from $to"
    echo "@$((t + TEST_SECONDS)) tarvex bot kick"
    n=$((n + 1))
  done < "$dir/paths.txt" > "$dir/test.txt"
  if [ "$n" -gt 0 ]; then
    "${sim[@]}" --script "$dir/test.txt" --seconds $((3 + n * (TEST_SECONDS + 1))) > "$dir/test.log" 2>&1 || true
  fi
  # One outcome per test in the sample's order: the first end the bot announces after its start.
  awk '/^\[Tarvex\] Bot added: .*\. Testing path from [0-9]+ to [0-9]+\./ { if (n++) print r; r = "still-walking" }
       / -> path test done, leaving\./ { if (r == "still-walking") r = "walked" }
       / -> path test failed, leaving\./ { if (r == "still-walking") r = "route-failed" }
       / -> died while testing a path, leaving\./ { if (r == "still-walking") r = "died" }
       END { if (n) print r }' "$dir/test.log" > "$dir/outcomes.txt"
  paste -d ' ' "$dir/outcomes.txt" "$dir/paths.txt" > "$dir/tested.txt"
  # Tests whose route search chose other waypoints than the path's two.
  awk '/^\[Tarvex\] Bot added: .*\. Testing path from [0-9]+ to [0-9]+\./ { to = $NF; first = 1; next }
       first && / -> route to waypoint [0-9]+ found, next waypoint [0-9]+\./ { if ($NF != to) ++d; first = 0 }
       END { print d + 0 }' "$dir/test.log" > "$dir/detours.txt" 2>/dev/null || echo 0 > "$dir/detours.txt"
  : > "$dir/failed.txt"
  grep -v '^walked ' "$dir/tested.txt" | while read -r outcome from to flags x1 y1 z1 x2 y2 z2; do
    line=""
    if [ "$flags" = none ] || [ "$flags" = damage ]; then
      line="; a player walking the straight line: $(walk_line "$x1" "$y1" "$z1" "$x2" "$y2" "$z2")"
    fi
    echo "$map: $outcome $from -> $to $flags ($x1 $y1 $z1) -> ($x2 $y2 $z2); alone: $(walk_alone "$from" "$to" "$z1" "$z2")$line"
  done >> "$dir/failed.txt"
  local walked
  walked=$(grep -c '^walked ' "$dir/tested.txt" || true)

  for _ in 1 2 3 4 5 6 7 8; do echo "tarvex bot add"; done > "$dir/match.txt"
  "${sim[@]}" --script "$dir/match.txt" --seconds "$MATCH_SECONDS" --seed 1 --stats "$dir/match.json" --quiet \
    > /dev/null 2>&1 || true
  local kills
  kills=$(grep -o '[0-9.]* kills per bot-minute' "$dir/match.json.txt" 2>/dev/null | cut -d' ' -f1 || true)

  # "Waypoints generated: W waypoints, P paths, A areas, S of S' spawn points and I of I' items covered,
  # C components, F frames (T s), U work units."
  awk -v map="$map" -v walked="$walked" -v tested="$n" -v kills="${kills:-?}" '{
    gsub(/[,()]/, "")
    for (i = 1; i <= NF; ++i) {
      if ($i == "waypoints") w = $(i - 1); if ($i == "paths") p = $(i - 1)
      if ($i == "spawn") { s = $(i - 3); st = $(i - 1) }
      if ($i == "items") { it = $(i - 3); itt = $(i - 1) }
      if ($i == "components") c = $(i - 1); if ($i == "s." || $i == "s") t = $(i - 1)
    }
    cov = st + itt > 0 ? 100 * (s + it) / (st + itt) : 0
    printf "| %s | %d | %d | %d/%d | %d/%d | %.0f %% | %d | %s s | %d of %d | %s |\n",
      map, w, p, s, st, it, itt, cov, c, t, walked, tested, kills
  }' <<<"$report" > "$dir/row.md"
}
export -f measure_map admin walk_alone walk_line
export admin_steam

args=("$@")
if [ ${#args[@]} -eq 0 ]; then
  # The archive's map names (python3 is among the build's packages, unzip is not).
  mapfile -t args < <(python3 -c 'import sys, zipfile; print("\n".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$pk3" |
    sed -n 's#^maps/\(.*\)\.bsp$#\1#p')
fi
maps=()
for a in "${args[@]}"; do [[ $a == *.json || $a == *.bsp ]] && maps+=("$(basename "${a%.*}")") || maps+=("$a"); done
mkdir -p "$OUT"
printf '%s\n' "${args[@]}" | xargs -P "$jobs" -I{} bash -c 'measure_map "$1"' _ {}

echo "| Map | Waypoints | Paths | Spawns | Items | Covered | Components | Server time | Paths walked | Kills per bot-minute |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for map in "${maps[@]}"; do cat "$OUT/$map/row.md"; done
for map in "${maps[@]}"; do cat "$OUT/$map/row.md"; done |
  awk -F' *[|] *' 'NF > 11 { ++n; split($5, sp, "/"); split($6, it, "/")
      # The share from the counts, not the rounded column: 70 of 74 (94.6 %) is short of 95 %.
      c = sp[2] + it[2] > 0 ? 100 * (sp[1] + it[1]) / (sp[2] + it[2]) : 0
      cov += c; if (c >= 95) ++c95; t[n] = $9 + 0; if ($9 + 0 <= 10) ++t10
      split($10, w, " of "); if (w[2] > 0 && w[1] * 100 >= w[2] * 98) ++w98; k[n] = $11 + 0 }
    function median(a, m,   i, j, x) { for (i = 2; i <= m; ++i) { x = a[i]; for (j = i - 1; j > 0 && a[j] > x; --j) a[j + 1] = a[j]; a[j + 1] = x }
      return m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2 }
    END { if (!n) exit; printf "%d maps: %d covered 95 %% or more (mean %.0f %%), %d within 10 s of server time (median %.1f s), %d with 98 %% of the sampled paths walked, median %.2f kills per bot-minute\n",
      n, c95, cov / n, t10, median(t, n), w98, median(k, n) }'
for map in "${maps[@]}"; do cat "$OUT/$map/tested.txt" 2>/dev/null || true; done |
  awk '{ n = split($4, f, "+"); for (i = 1; i <= n; ++i) { all[f[i]]++; if ($1 == "walked") ok[f[i]]++ }
         tot++; if ($1 == "walked") wk++ }
       END { printf "paths walked: %d of %d;", wk, tot; for (k in all) printf " %s %d/%d", k, ok[k], all[k]; print "" }'
for map in "${maps[@]}"; do cat "$OUT/$map/detours.txt" 2>/dev/null || true; done |
  awk '{ d += $1 } END { printf "tests whose route went by other waypoints than the path'"'"'s two: %d\n", d }'
for map in "${maps[@]}"; do cat "$OUT/$map/failed.txt" 2>/dev/null || true; done > "$OUT/failed.txt"
echo "failed paths: $OUT/failed.txt"
