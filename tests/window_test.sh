#!/usr/bin/env bash
# Installs the game and tries it in a real window, on an X server of its own.
# Usage: window_test.sh BUILD_FOLDER [CMAKE]
set -euo pipefail

build=$(realpath "$1")
cmake=${2:-cmake}
scratch=$(mktemp -d)
keysneak=$scratch/prefix/bin/keysneak
resources=$scratch/prefix/share/keysneak
log=$scratch/log
store=$scratch/data/keysneak/progress
width=1280
height=720

clean_up() {
  jobs -p | xargs -r kill 2>/dev/null || true
  wait
  rm -rf "$scratch"
}
trap clean_up EXIT

fail() {
  # A game that hangs ignores SIGTERM, and the clean-up would wait for it for ever.
  [[ -n ${game:-} ]] && kill -KILL "$game" 2>/dev/null
  echo "FAILED: $*" >&2
  tail -n 30 "$log" >&2
  exit 1
}

# Repeats a command until it succeeds. The limit is generous, for busy machines.
eventually() {
  local deadline=$((SECONDS + 90))
  until "$@"; do
    ((SECONDS < deadline)) || fail "timed out: $*"
    sleep 0.1
  done
}

# logged TEXT [TIMES]
logged() { (($(grep -cF -- "$1" "$log") >= ${2:-1})); }

# expect_refusal STATUS MESSAGE COMMAND...
expect_refusal() {
  local status=0
  timeout -k 5 60 "${@:3}" 2>"$log" || status=$?
  ((status == $1)) || fail "${*:3}: exit $status, not $1"
  logged "$2" || fail "${*:3}: no word of '$2'"
}

start_game() {
  : >"$log"
  "$keysneak" --verbose 2>>"$log" &
  game=$!
  eventually logged Current_Level_Int
}

game_has_ended() { ! kill -0 "$game" 2>/dev/null; }

# In design units, whose origin is at the bottom left.
point_at() {
  xdotool mousemove --window "$window" $(($1 * width / 1024)) $(((768 - $2) * height / 768))
}

# click_leads_to X Y TEXT [TIMES]. A click during a fade is lost, so this is one to repeat.
click_leads_to() {
  logged "${@:3}" && return
  point_at "$1" "$2"
  xdotool click 1
  return 1
}

# Sets `window` to the game's. A search fails where it meets a window as that goes, such as one of
# a game that has just ended, so it is one to repeat.
find_window() {
  window=$(xdotool search --onlyvisible --name '^My Game$' 2>/dev/null | head -n 1) || return 1
  [[ -n $window ]]
}

# A scene logs the moves of the touches that it has taken.
drag_is_heard() {
  logged 'X==>' && return
  point_at 600 40
  xdotool mousedown 1 mousemove_relative 2 0 mouseup 1
  return 1
}

test_bad_starts() {
  expect_refusal 2 --fly "$keysneak" --fly
  for option in --version --help; do
    expect_refusal 1 'cannot write' sh -c '"$0" "$1" >/dev/full' "$keysneak" "$option"
  done
  expect_refusal 1 'no display to open' env -u DISPLAY "$keysneak"
  expect_refusal 1 'no display answers at :999' env DISPLAY=:999 "$keysneak"
  ! logged 'sound' || fail "the sound was sought before the window"
  for file in Home_bg.png fonts/arial.ttf; do
    mv "$resources/$file" "$scratch/aside"
    expect_refusal 1 "$file" "$keysneak"
    # Opened without care, a named pipe would stop the game for good.
    mkfifo "$resources/$file"
    expect_refusal 1 "$file: it is a named pipe" "$keysneak"
    rm "$resources/$file"
    mv "$scratch/aside" "$resources/$file"
  done
}

# The window goes without its icon, and the game plays on.
test_an_icon_that_is_a_named_pipe_is_passed_over() {
  mv "$resources/keysneak.png" "$scratch/aside"
  mkfifo "$resources/keysneak.png"
  start_game
  # A game held in opening it would not end at SIGTERM.
  eventually find_window
  kill -s TERM "$game"
  eventually game_has_ended
  wait "$game" || fail "SIGTERM: exit $?"
  rm "$resources/keysneak.png"
  mv "$scratch/aside" "$resources/keysneak.png"
}

# catches PID SIGNAL_NUMBER: whether the game has a handler of its own for that signal. Before
# the game is started in it, the shell's child may still catch SIGINT itself, and lose it.
catches() {
  local mask
  [[ $(readlink "/proc/$1/exe") == "$(realpath "$keysneak")" ]] || return 1
  mask=$(awk '/^SigCgt:/ { print $2 }' "/proc/$1/status" 2>/dev/null) || return 1
  [[ -n $mask ]] && (((16#$mask >> ($2 - 1)) & 1))
}

test_signals() {
  for signal in INT TERM HUP; do
    start_game
    kill -s "$signal" "$game"
    eventually game_has_ended
    wait "$game" || fail "SIG$signal: exit $?"

    # Long before there is a window.
    "$keysneak" 2>>"$log" &
    game=$!
    eventually catches "$game" "$(kill -l "$signal")"
    kill -s "$signal" "$game"
    wait "$game" || fail "SIG$signal at the start: exit $?"
  done

  # Had the broken pipe ended it, that would be its status.
  start_game
  kill -s PIPE "$game"
  kill -s TERM "$game"
  wait "$game" || fail "SIGPIPE: exit $?"
}

test_a_win_outlasts_a_kill() {
  start_game
  eventually find_window
  xdotool windowmove "$window" 0 0 windowsize "$window" "$width" "$height"

  # The home screen and the map each ask for an ad; they and the level each log the view's size.
  eventually logged admob-banner
  eventually click_leads_to 698 296 admob-fullscreen
  eventually click_leads_to 236 164 Width= 3
  eventually drag_is_heard

  point_at 372 645
  xdotool mousedown 1
  eventually logged 'Current_Level_Int==================2'
  kill -KILL "$game"
  wait "$game" 2>/dev/null || true

  for line in Get_Level=1 Get_Current_Level=2; do
    grep -qx "$line" "$store" || fail "no $line in the store: $(cat "$store")"
  done
}

cd "$scratch"
unset DESTDIR WAYLAND_DISPLAY SDL_VIDEODRIVER
# With an empty runtime folder, SDL cannot stray onto the desktop of whoever runs the test.
export XDG_RUNTIME_DIR=$scratch XDG_DATA_HOME=$scratch/data SDL_AUDIODRIVER=dummy
# By component, which leaves the build's own install_manifest.txt alone.
"$cmake" --install "$build" --prefix "$scratch/prefix" --component keysneak >"$log"
# The menu's entry names the game by its full path, as no PATH need hold it.
menu_entry=$scratch/prefix/share/applications/keysneak.desktop
grep -qx "Exec=\"$keysneak\"" "$menu_entry" || fail "the menu starts $(grep ^Exec= "$menu_entry")"

Xvfb -displayfd 3 -screen 0 1400x900x24 -nolisten tcp -noreset 3>display 2>>"$log" &
eventually test -s display
DISPLAY=:$(<display)
export DISPLAY

test_a_lost_marker_keeps_the_progress() {
  printf 'Get_Level=5\nGet_Current_Level=6\n' >"$store"
  start_game
  logged 'Get_Level============================================5' || fail "the progress was lost"
  logged 'isRunMoreThanOnce was missing, now true' || fail "no word of the mend"
  kill -s TERM "$game"
  wait "$game" || fail "SIGTERM: exit $?"
  for line in isRunMoreThanOnce=true Get_Level=5 Get_Current_Level=6; do
    grep -qx "$line" "$store" || fail "no $line in the store: $(cat "$store")"
  done
}

# While the game waits on its home screen, a second one wins levels 1 and 2 on its file. The first
# then wins level 1, and takes up the other's progress as it saves.
test_two_games_on_one_file() {
  printf 'isRunMoreThanOnce=true\nGet_Level=0\nGet_Current_Level=1\n' >"$store"
  start_game
  eventually find_window
  xdotool windowmove "$window" 0 0 windowsize "$window" "$width" "$height"
  eventually logged admob-banner

  cat >two_levels <<'EOF'
level 1
0.55 down 0 110 505
1.9 up 0
1.95 down 0 372 645
6.95 up 0
8.05 down 9 524 259
8.05 up 9
19.9 down 0 176 534
25.4 up 0
28.4 end
EOF
  "$build/keysneak-replay" two_levels --store "$store" >/dev/null 2>>"$log" || fail "the second game"
  grep -qx Get_Level=2 "$store" || fail "the second game saved nothing: $(cat "$store")"

  eventually click_leads_to 698 296 admob-fullscreen
  eventually click_leads_to 236 164 Width= 3
  eventually drag_is_heard
  point_at 372 645
  xdotool mousedown 1
  eventually logged 'Current_Level_Int==================3'
  xdotool mouseup 1
  kill -s TERM "$game"
  wait "$game" || fail "SIGTERM: exit $?"
  for line in Get_Level=2 Get_Current_Level=3; do
    grep -qx "$line" "$store" || fail "no $line in the store: $(cat "$store")"
  done
}

test_bad_starts
test_an_icon_that_is_a_named_pipe_is_passed_over
test_signals
test_a_win_outlasts_a_kill
test_a_lost_marker_keeps_the_progress
test_two_games_on_one_file
