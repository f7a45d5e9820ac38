#!/usr/bin/env bash
# The today page of the real program under Xvfb, for people to look at: the empty state, a short
# quote, a long verse, and a saying with a kind, themes and a note. Each case starts the program
# on a list of its own and saves a screenshot of the popover into the folder given.
#
# usage: today_e2e.sh QUILLET SCREENSHOT_DIR
# Exits 77 (skipped) when a tool it needs is missing.
set -euo pipefail

program=$1
shots=$2

source "$(dirname "$0")/session.sh"
e2e_require Xvfb dbus-daemon import convert
e2e_begin "$shots" today-e2e

fail() {
  echo "FAIL: $*"
  exit 1
}

e2e_start_bus
e2e_start_accessibility
e2e_start_screen

saying() {  # text credit kind work themes(json) note
  cat <<JSON
{"id":"$(cat /proc/sys/kernel/random/uuid | tr a-z A-Z)","text":$1,"credit":$2,$3"work":$4,"link":"",
 "themes":$5,"note":$6,"rating":0,"isResting":false,"addedAt":"2026-01-05T08:00:00Z","timesShown":0}
JSON
}

# Starts the program on a list of its own, waits for the popover that "-open today" shows to
# read the pattern, and saves it.
show() {
  local name=$1 list=$2 reads=$3 profile="today$$$1"
  profile=${profile//-/}
  mkdir -p "$XDG_DATA_HOME/Quillet-$profile"
  [ -n "$list" ] && printf '%s' "$list" >"$XDG_DATA_HOME/Quillet-$profile/sayings.json"
  "$program" -profile "$profile" -open today >"$scratch/$name.log" 2>&1 &
  local pid=$!
  pids+=($pid)
  expect_screen "$reads"
  local shot="$shots/today-e2e-$name.png"
  if ! wait_for 10 popover_shown "$shot"; then
    cat "$scratch/$name.log"
    fail "no popover in $shot"
  fi
  sleep 0.5 # let it finish drawing
  popover_shown "$shot" || fail "the popover went away in $shot"
  stop_child "$pid"
  wait "$pid" 2>/dev/null || true
}

# Saves the popover's corner of the screen; the popover is light on the black screen, so an
# all-black crop means nothing shows (yet).
popover_shown() {
  import -display "$DISPLAY" -window root -crop 460x520+564+0 "$1"
  local mean
  mean=$(convert "$1" -colorspace Gray -format '%[fx:mean]' info:)
  awk "BEGIN { exit !($mean >= 0.05) }"
}

show empty "" "label \\| Your sayings will live here\\.$"
show short-quote "[$(saying '"Well done is better than well said."' '"Benjamin Franklin"' '"kind":"quote",' '"Poor Richard'"'"'s Almanack"' '[]' '""')]" \
  "text \| Well done is better than well said\.$"
show long-verse "[$(saying '"Tyger Tyger, burning bright,\nIn the forests of the night;\nWhat immortal hand or eye,\nCould frame thy fearful symmetry?\n\nIn what distant deeps or skies.\nBurnt the fire of thine eyes?\nOn what wings dare he aspire?\nWhat the hand, dare seize the fire?"' '"William Blake"' '"kind":"verse",' '"The Tyger"' '[]' '""')]" \
  "William Blake"
show note-and-themes "[$(saying '"Still waters run deep."' '""' '"kind":"proverb",' '""' '["Calm","Patience"]' '"Said by my grandmother whenever I rushed."')]" \
  "Said by my grandmother whenever I rushed\."

# A collection's saying kept as one's own with the keys alone: its "…" menu opens on its first
# item, and a screen reader that read the button's description is told its new one.
profile="today$$kept"
mkdir -p "$XDG_DATA_HOME/Quillet-$profile"
printf '%s' '{"enabled":["proverbs"],"mix":"mostlyCollections","states":{}}' \
  >"$XDG_DATA_HOME/Quillet-$profile/collections.json"
"$program" -profile "$profile" -open today >"$scratch/kept.log" 2>&1 &
kept=$!
pids+=($kept)
menu_described() { screen_describes "push button \| More for this saying \| $1"; }
focus_is() { screen_focus | grep -qxF -- "$1"; }
wait_for 10 menu_described "Keep this saying as your own, stop seeing it, or copy it" || {
  cat "$scratch/kept.log"
  fail "the collection's saying has no menu to keep it"
}
# "Another saying" comes first, then the menu.
for stop in "push button | Another saying" "push button | More for this saying"; do
  xdotool key Tab
  wait_for 5 focus_is "$stop" || fail "Tab went to \"$(screen_focus)\", not to \"$stop\""
done
xdotool key space
wait_for 5 focus_is "menu item | Keep as mine" || fail "the menu opened on \"$(screen_focus)\""
xdotool key Return
wait_for 10 menu_described "Rest or copy this saying" || {
  cat "$scratch/screen.txt.descriptions"
  fail "the kept saying's menu keeps its old description"
}
stop_child "$kept"
wait "$kept" 2>/dev/null || true
echo "ok: a collection's saying was kept with the keys, its menu described anew"
echo "screenshots in $shots"
