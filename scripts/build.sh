#!/usr/bin/env bash
# Installs what is missing, then builds a preset. Usage: build.sh PRESET [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

preset=$1
shift

packages=(g++ cmake ninja-build pkg-config fonts-liberation libgl1-mesa-dri
  libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev
  libgtest-dev libgmock-dev libbenchmark-dev)
[[ $preset != clang ]] || packages+=(clang)
scripts/install-packages.sh "${packages[@]}"

cmake --preset "$preset" --log-level=WARNING >/dev/null
cmake --build --preset "$preset" --target "${@:-all}"
