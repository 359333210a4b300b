#!/usr/bin/env bash
# Builds everything and runs the tests. `./test.sh sanitize` does so under the sanitizers, and
# `./test.sh fuzz` builds the fuzz targets and replays their seeds.
set -euo pipefail
cd "$(dirname "$0")"
preset=${1:-default}

scripts/install-packages.sh build "$preset" test
scripts/build.sh "$preset"
ctest --preset "$preset"
