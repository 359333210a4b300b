#!/usr/bin/env bash
# Installs the Debian packages that the named tasks need and that are missing, in one go.
# Usage: install-packages.sh TASK... (a preset's name stands for its compiler)
set -euo pipefail

declare -A needs=(
  [build]="cmake ninja-build pkg-config fonts-liberation libgl1-mesa-dri
           libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev
           libgtest-dev libgmock-dev libbenchmark-dev"
  [default]=g++
  [sanitize]=g++
  [clang]=clang
  [test]="xvfb xdotool"
  [format]=clang-format-19
  [pictures]="librsvg2-bin optipng fonts-dosis"
  [sounds]="lame python3-numpy"
  [sound-check]="ffmpeg python3-numpy"
)
declare -A why=(
  [build]="to build the game"
  [default]="to compile the game"
  [sanitize]="to compile the game"
  [clang]="to compile the game with clang++"
  [test]="to try the game in a window"
  [format]="to check the formatting"
  [pictures]="to draw the pictures"
  [sounds]="to make the sounds"
  [sound-check]="to check the sounds' levels"
)

missing=()
reasons=()
for task in "$@"; do
  if [[ ! -v needs[$task] ]]; then
    echo "install-packages.sh: no task '$task'; the tasks are: ${!needs[*]}" >&2
    exit 2
  fi
  new=()
  for package in ${needs[$task]}; do
    [[ " ${missing[*]} ${new[*]} " != *" $package "* ]] || continue
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [[ $status == installed ]] || new+=("$package")
  done
  ((${#new[@]})) || continue
  missing+=("${new[@]}")
  reasons+=("${new[*]} (${why[$task]})")
done
((${#missing[@]})) || exit 0

as_root=()
((EUID == 0)) || as_root=(sudo)

list=$(printf ', %s' "${reasons[@]}")
echo "Installing from Debian: ${list:2}"

# apt's and dpkg's output is shown only if they fail. They wait for an install that is running.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600)
if ! { "${apt[@]}" update && "${apt[@]}" install -y --no-install-recommends "${missing[@]}"; } \
  >"$log" 2>&1; then
  cat "$log" >&2
  echo "Could not install ${missing[*]}" >&2
  exit 1
fi
