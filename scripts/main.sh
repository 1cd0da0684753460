#!/usr/bin/env bash
# Builds the programs (not the tests, fuzzers or benchmarks) and starts the engine with the
# given arguments, or the desktop when there are none. The program runs in the caller's
# directory, so relative file names mean what the caller sees; the build says nothing
# unless it fails.
set -euo pipefail
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$repo/scripts/deps.sh"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
build() {
  if [[ ! -f "$repo/build/CMakeCache.txt" ]]; then
    echo "scripts/main.sh: building the programs for the first time..." >&2
    (cd "$repo" && cmake --preset default) || return 1
  fi
  cmake --build "$repo/build" --target programs -j "$(nproc)"
}
if ! build >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
rm -f "$log"
trap - EXIT
if [[ $# -gt 0 ]]; then
  exec "$repo/build/run/SNX300.OVL" "$@"
fi
exec "$repo/build/run/SONAXS"
