#!/usr/bin/env bash
# Installs the Debian packages that the named tasks need and that are missing, in one go.
# Usage: install-packages.sh TASK... (a preset's name stands for its compiler)
set -euo pipefail

declare -A needs=(
  [build]="cmake ninja-build pkg-config fonts-liberation libgl1-mesa-dri
           libsdl2-dev libsdl2-mixer-dev libsdl2-ttf-dev libpng-dev
           libgtest-dev libgmock-dev libbenchmark-dev"
  [default]=g++
  [sanitize]=g++
  [clang]=clang
  [fuzz]="clang libclang-rt-dev"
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
  [fuzz]="to build the fuzz targets"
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

list=$(printf ', %s' "${reasons[@]}")
if ((EUID == 0)); then
  as_root=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
else
  # A password prompt in the middle of a build may have nobody to answer it.
  cat >&2 <<END
These Debian packages are missing: ${list:2}
Installing them takes root. As root, run:
    apt-get install --no-install-recommends ${missing[*]}
END
  exit 1
fi

echo "Installing from Debian: ${list:2}. This takes a minute or more."

# apt-get as root, with its status lines on stdout and its own output on stderr.
apt_get() {
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive bash -c \
    'exec 3>&1 1>&2 && exec apt-get -o DPkg::Lock::Timeout=600 -o APT::Status-Fd=3 "$@"' \
    apt-get "$@"
}

# Shows apt's status as one line: rewritten in place on a terminal, else a word for each phase.
progress() {
  local kind item percent text phase shown=
  while IFS=: read -r kind item percent text; do
    case $kind in
      dlstatus) phase=$1 ;;
      pmstatus) phase=installing ;;
      *) continue ;;
    esac
    if [[ -t 1 ]]; then
      printf '\r\033[K  %s %.0f %%' "$phase" "$percent"
    elif [[ $phase != "$shown" ]]; then
      printf '  %s...' "$phase"
    fi
    shown=$phase
  done
}

# apt's and dpkg's output is shown only if they fail. They wait for an install that is running.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
run() {
  apt_get "${@:2}" 2>>"$log" | progress "$1"
}
[[ -t 1 ]] && end=$'\r\033[K' || end=
if ! { run "reading the package lists" update &&
  run downloading install -y --no-install-recommends "${missing[@]}"; }; then
  echo "$end"
  cat "$log" >&2
  echo "Could not install ${missing[*]}" >&2
  exit 1
fi
echo "$end  done in $SECONDS s"
