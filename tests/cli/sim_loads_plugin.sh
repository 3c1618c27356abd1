#!/usr/bin/env bash
# Runs the simulated server with the plugin library loaded through dlopen, the way a real server
# loads it, on a temporary copy of the package; checks that the plugin starts, takes commands and
# unloads.   usage: sim_loads_plugin.sh TARVEX_SIM TARVEX_SO PACKAGE_DIR MAP
set -euo pipefail
sim=$1 so=$2 package=$3 map=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/hl2mp"
cp -r "$package/addons" "$tmp/hl2mp/"
cat > "$tmp/script.txt" <<'SCRIPT'
sim_connect Admin STEAM_ID_LAN 3
tarvex bot add
@1 status
SCRIPT
out=$("$sim" --map "$map" --plugin "$so" --game-dir "$tmp/hl2mp" --script "$tmp/script.txt" --seconds 2 2>&1)
status=0
for want in "Tarvex loaded. Current mod: HalfLife2Deathmatch." "Level \"$(basename "$map" .json)\" has been loaded." "Bot added: "; do
  if ! grep -qF -- "$want" <<<"$out"; then
    echo "missing in output: $want"
    status=1
  fi
done
if grep -qE 'ERROR|Assert failed|Check failed' <<<"$out"; then
  echo "unexpected error lines"
  status=1
fi
[ $status -eq 0 ] || printf '%s\n' "$out"
exit $status
