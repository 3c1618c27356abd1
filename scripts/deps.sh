#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the demo and the fuzz targets (clang with libFuzzer)
# need, when some are missing: one `apt-get update`, then only what is missing. Run by the other scripts
# and by CI.
set -euo pipefail
packages=(cmake g++ ninja-build python3 googletest libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  libzip-dev openarena-081-maps clang libclang-rt-14-dev
  libboost-graph-dev libnanoflann-dev) # the last two: benchmark comparisons only
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if ! command -v apt-get >/dev/null 2>&1; then
  echo "Missing packages (install them by hand): ${missing[*]}" >&2
  exit 0
fi
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "Missing packages (run as root to install them): ${missing[*]}" >&2
    exit 0
  fi
  sudo=(sudo)
fi
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
