#!/usr/bin/env bash
# The server build: tarvex.so for a real Half-Life 2: Deathmatch server, built against a Source SDK 2013
# checkout, packed into build-server/tarvex-server-linux64.tar.gz, and its tests (the real-ABI load test;
# with a simulated build in build/, also the same-bytes check against tarvex-sim).
#   scripts/server-build.sh [SDK_DIR]    default: ../shared/source-sdk-2013
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
sdk=${1:-../shared/source-sdk-2013}
if [ ! -f "$sdk/src/public/eiface.h" ]; then
  echo "No Source SDK 2013 checkout at $sdk (clone https://github.com/ValveSoftware/source-sdk-2013 and pass its folder)" >&2
  exit 1
fi
sim_build=()
[ -x build/sim/tarvex-sim ] && sim_build=(-DTARVEX_SIM_BUILD_DIR="$PWD/build")
gen=()
command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
jobs=$(nproc 2>/dev/null || echo 2)
# -Werror: the SDK's headers are system headers and its sources are built quietly, so any warning is ours.
cmake -S . -B build-server "${gen[@]}" -DTARVEX_SDK_DIR="$sdk" -DTARVEX_BENCH=OFF -DCMAKE_CXX_FLAGS=-Werror \
  "${sim_build[@]}" >/dev/null
cmake --build build-server -j "$jobs"
cmake --build build-server --target tarvex_archive
ctest --test-dir build-server --output-on-failure -j "$jobs"
