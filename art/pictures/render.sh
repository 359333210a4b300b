#!/usr/bin/env bash
# Renders the named SVG files of this folder, or all of them. art/render.sh installs the tools.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$here/../..

if (($# != 1)); then
  (($#)) || set -- "$here"/*.svg
  printf '%s\0' "$@" | xargs -0 -n 1 -P "$(nproc)" "$here/render.sh"
  exit
fi

name=$(basename "$1" .svg)
target=$root/resources/$name.png
[[ $name != icon ]] || target=$root/packaging/keysneak.png

# The game may be running, so a picture is replaced only once it is finished.
draft=$(mktemp --suffix=.png)
trap 'rm -f "$draft"' EXIT

# Twice the design size keeps the game sharp on a large screen.
rsvg-convert --zoom 2 --output "$draft" "$here/$name.svg"
optipng -quiet -o2 -nb -np -strip all "$draft"
install -D -m 644 "$draft" "$target"
