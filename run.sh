#!/usr/bin/env bash
# Builds the game and starts it. Options go to the game.
set -euo pipefail
root=$(dirname "$0")

# The build's output goes to stderr, leaving stdout to the game.
"$root/scripts/build.sh" default keysneak >&2
exec "$root/build/keysneak" "$@"
