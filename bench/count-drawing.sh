#!/usr/bin/env bash
# Counts the instructions of the whole process, the graphics driver's threads too, in a frame of
# level 10 drawn as the game and as plain SDL, and holds the game to its share. Instructions, unlike
# seconds, come out the same however busy the machine is. Takes some minutes.
#   bench/count-drawing.sh [BUILD_FOLDER]
set -euo pipefail
build=${1:-build}
few=5
many=25
highest=0.60

# The driver keeps the drawing programs that it compiles on disk. Then the first run compiles them
# and the next only reads them, and their difference counts that compiling as drawing: so each run
# compiles its own, at the same frames. Its threads are pinned, so that no count hangs on the
# machine's cores.
export MESA_SHADER_CACHE_DISABLE=true LP_NUM_THREADS=4

instructions() {  # game|plain FRAMES
  local out
  out=$(mktemp)
  xvfb-run -a -s '-screen 0 1280x1024x24' valgrind --tool=callgrind --callgrind-out-file="$out" \
    "$build/keysneak-bench-draw" "$1" "$2" 2>/dev/null
  awk '/^summary:/ { print $2 }' "$out"
  rm -f "$out"
}

# The frames beyond the first few, so that loading and starting up cancel out.
per_frame() {
  echo $((($(instructions "$1" $many) - $(instructions "$1" $few)) / (many - few)))
}

game=$(per_frame game)
plain=$(per_frame plain)
awk -v game="$game" -v plain="$plain" -v highest="$highest" 'BEGIN {
  ratio = game / plain
  printf "instructions a frame: game %.1f M, plain %.1f M\n", game / 1e6, plain / 1e6
  printf "%-46s %9.3g  at most %-6g %s\n", "draw/game instructions : draw/plain instructions",
         ratio, highest, ratio <= highest ? "met" : "MISSED"
  exit ratio <= highest ? 0 : 1
}'
