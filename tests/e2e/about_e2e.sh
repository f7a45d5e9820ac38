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

# Starts the program in the appearance, waits for the about window and saves it.
show() {
  local appearance=$1 profile="about$$$1"
  "$program" -profile "$profile" -open about -appearance "$appearance" >"$scratch/$appearance.log" 2>&1 &
  local pid=$!
  pids+=($pid)
  if ! wait_for 20 has_about_window; then
    cat "$scratch/$appearance.log"
    fail "no about window in the $appearance appearance"
  fi
  sleep 1  # let it draw
  local window shot="$shots/about-e2e-$appearance.png"
  window=$(about_window)
  import -display "$DISPLAY" -window "$window" "$shot"
  # The mouse wheel over the window scrolls it to the end.
  xdotool mousemove --window "$window" 300 400 click --repeat 20 --delay 20 5
  sleep 0.5
  import -display "$DISPLAY" -window "$window" "$shots/about-e2e-$appearance-end.png"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  local mean
  mean=$(convert "$shot" -colorspace Gray -format '%[fx:mean]' info:)
  echo "$appearance: mean grey $mean"
  # The light window is mostly light, the dark one mostly dark.
  if [ "$appearance" = light ]; then
    awk "BEGIN { exit !($mean > 0.6) }" || fail "$shot is not light"
  else
    awk "BEGIN { exit !($mean < 0.4) }" || fail "$shot is not dark"
  fi
}

show light
show dark
echo "screenshots in $shots"
