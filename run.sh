#!/usr/bin/env bash
# Builds the game and starts it. Options go to the game.
set -euo pipefail
root=$(dirname "$0")

# The build's output goes to stderr, leaving stdout to the game, and only once it builds something
# or fails: with nothing to build, ninja would still say so at every launch.
"$root/scripts/build.sh" default keysneak 2>&1 |
  awk '!building && /^(\[0\/[0-9]+\] Re-checking globbed directories\.\.\.|ninja: no work to do\.)$/ {
         held = held $0 "\n"
         next
       }
       { printf "%s%s\n", building ? "" : held, $0; building = 1; fflush() }' >&2
exec "$root/build/keysneak" "$@"
