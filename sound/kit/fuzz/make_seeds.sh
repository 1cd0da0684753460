#!/usr/bin/env bash
# Writes the AMF seeds again: run from the repository after a build, with the build folder
# as the argument (default build).
set -euo pipefail
cd "$(dirname "$0")"
"../../../${1:-build}/sound/kit/fuzz/amf_seed_writer" corpus/amf
