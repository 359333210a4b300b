#!/usr/bin/env bash
# Renders the named SVG files of this folder, or those of all of them that changed since they were
# last rendered. art/render.sh installs the tools.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$here/../..
source "$here/../rendered.sh"

target() {
  local name
  name=$(basename "$1" .svg)
  [[ $name == icon ]] && echo "$root/packaging/keysneak.png" || echo "$root/resources/$name.png"
}

# Everything that a picture is drawn from: every picture includes all the parts.
tools=$(rsvg-convert --version && optipng -v | sed -n 1p)
sources() {
  (cd "$here" && sha256sum "$(basename "$1")" parts.xml parts/* render.sh)
  echo "$tools"
}

if (($# != 1)); then
  if ((!$#)); then
    all=("$here"/*.svg)
    for svg in "${all[@]}"; do
      sources "$svg" | unchanged "pictures/$(basename "$svg")" "$(target "$svg")" || set -- "$@" "$svg"
    done
    names=
    (($# == 0 || $# == ${#all[@]})) || names=": $(basename -a -s .svg "$@" | paste -sd ' ')"
    echo "Rendering $# of ${#all[@]} pictures$names"
  fi
  ((!$#)) || printf '%s\0' "$@" | xargs -0 -n 1 -P "$(nproc)" "$here/render.sh"
  exit
fi

svg=$here/$(basename "$1" .svg).svg
target=$(target "$svg")

# The game may be running, so a picture is replaced only once it is finished.
draft=$(mktemp --suffix=.png)
trap 'rm -f "$draft"' EXIT

# Twice the design size keeps the game sharp on a large screen.
rsvg-convert --zoom 2 --output "$draft" "$svg"
optipng -quiet -o2 -nb -np -strip all "$draft"
install -D -m 644 "$draft" "$target"
sources "$svg" | remember "pictures/$(basename "$svg")" "$target"
