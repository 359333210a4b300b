#!/usr/bin/env bash
# Builds the game and starts it. Options go to the game.
set -euo pipefail
root=$(dirname "$0")

"$root/scripts/build.sh" default keysneak
exec "$root/build/keysneak" "$@"
