#!/usr/bin/env bash
# Installs what is missing, then builds a preset. Usage: build.sh PRESET [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

preset=$1
shift

scripts/install-packages.sh build "$preset"

cmake --preset "$preset" --log-level=WARNING >/dev/null
cmake --build --preset "$preset" --target "${@:-all}"
