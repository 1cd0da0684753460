#!/usr/bin/env bash
# Builds everything and starts the engine with the given arguments, or the key tester
# when there are none.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
if [[ $# -gt 0 ]]; then
  exec build/run/SNX300.OVL "$@"
fi
exec build/run/snxkeys
