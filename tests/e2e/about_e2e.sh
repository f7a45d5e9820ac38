#!/usr/bin/env bash
# The about window of the real program under Xvfb, for people to look at: the light and the dark
# appearance, each from a fresh start with "-open about". Saves the window alone, at the top and
# scrolled to the bottom, as about-e2e-<appearance>.png and about-e2e-<appearance>-end.png into
# the folder given.
#
# usage: about_e2e.sh QUILLET SCREENSHOT_DIR
# Exits 77 (skipped) when a tool it needs is missing.
set -euo pipefail

program=$1
shots=$2

source "$(dirname "$0")/session.sh"
e2e_require Xvfb dbus-daemon import convert xdotool
e2e_begin "$shots" about-e2e

fail() {
  echo "FAIL: $*"
  exit 1
}

e2e_start_bus
e2e_start_screen 1024x900

about_window() {
  xdotool search --onlyvisible --name '^About Quillet$' 2>/dev/null | head -n1
}

has_about_window() {
  [ -n "$(about_window)" ]
}

# Saves the window; succeeds once it is drawn in the appearance (the light one mostly light, the
# dark one mostly dark).
drawn() {  # window file appearance
  import -display "$DISPLAY" -window "$1" "$2" 2>/dev/null || return 1
  local mean
  mean=$(convert "$2" -colorspace Gray -format '%[fx:mean]' info:)
  if [ "$3" = light ]; then
    awk "BEGIN { exit !($mean > 0.6) }"
  else
    awk "BEGIN { exit !($mean < 0.4) }"
  fi
}

# Saves the window; succeeds once it differs from the earlier picture.
moved() {  # window earlier file
  import -display "$DISPLAY" -window "$1" "$3" 2>/dev/null || return 1
  local change
  change=$(convert "$2" "$3" -compose difference -composite -colorspace Gray -format '%[fx:mean]' info:)
  awk "BEGIN { exit !($change > 0.01) }"
}

# Starts the program in the appearance, waits for the about window and saves it, at the top and
# scrolled to the end.
show() {
  local appearance=$1 profile="about$$$1"
  "$program" -profile "$profile" -open about -appearance "$appearance" >"$scratch/$appearance.log" 2>&1 &
  local pid=$!
  pids+=($pid)
  if ! wait_for 20 has_about_window; then
    cat "$scratch/$appearance.log"
    fail "no about window in the $appearance appearance"
  fi
  local window top="$shots/about-e2e-$appearance.png" end="$shots/about-e2e-$appearance-end.png"
  window=$(about_window)
  wait_for 10 drawn "$window" "$top" "$appearance" || fail "$top is not $appearance"
  # The mouse wheel over the window scrolls it to the end.
  xdotool mousemove --window "$window" 300 400 click --repeat 20 --delay 20 5
  wait_for 10 moved "$window" "$top" "$end" || fail "the about window did not scroll"
  stop_child "$pid"
  wait "$pid" 2>/dev/null || true
}

show light
show dark
echo "screenshots in $shots"
