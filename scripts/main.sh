#!/usr/bin/env bash
# Builds everything and starts the main program of the suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
main=build/run/snxkeys
[[ -x build/run/SNX300.OVL ]] && main=build/run/SNX300.OVL
exec "$main" "$@"
