#!/usr/bin/env bash
# Kills a process that saves a waypoint file and config.ini in a loop, KILLS times (1,000 by default),
# with SIGKILL at random moments of a fixed seed; after every kill both files must load and hold their
# old or their new content. The default test run does the same 50 times.
#   scripts/kill_test.sh [KILLS]
set -euo pipefail
cd "$(dirname "$0")/.."
kills=${1:-1000}
scripts/deps.sh
gen=()
command -v ninja >/dev/null 2>&1 && gen=(-G Ninja)
cmake -S . -B build "${gen[@]}" >/dev/null
cmake --build build -j "$(nproc 2>/dev/null || echo 2)" --target plugin_tests
TARVEX_SAVE_KILLS=$kills build/tests/plugin_tests --gtest_filter='SaveKillTest.*' | grep -v '^\[Tarvex\]'
