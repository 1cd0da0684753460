#!/usr/bin/env bash
# Installs the Debian packages the build (and, with "test", the tests) need, only those
# that are missing. Safe to run again and again.
set -euo pipefail

build_packages=(g++ cmake make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev libsdl2-dev libadplug-dev zlib1g-dev console-setup-linux hershey-fonts-data)
test_packages=(tmux xvfb imagemagick giflib-tools netpbm libgif-dev clang ffmpeg libavcodec-dev
  libavutil-dev openmpt123 xmp)

wanted=("${build_packages[@]}")
if [[ "${1:-}" == "test" ]]; then
  wanted+=("${test_packages[@]}")
fi

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "installing: ${missing[*]}"
sudo_cmd=()
[[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
