#!/usr/bin/env bash
# The library window, its sheets and the about window of the real program on a screen of the size
# given (a small laptop's 1024x600, a common 1280x800). Each window and sheet lies on the screen,
# its top edge (where a desktop puts the title bar) included, as the accessibility tree places it:
# the library window, the editor with its details open and its buttons, the delete confirmation,
# the file chooser, the sync dialog under its two-line HTTPS message (no wider than the library
# window, its fields as tall as before) and the about window. Saves a screenshot of each into the
# folder given, as windows-e2e-SIZE-*.png.
#
# usage: windows_e2e.sh QUILLET SCREENSHOT_DIR WIDTHxHEIGHT
# Exits 77 (skipped) when a tool it needs is missing.
set -euo pipefail

program=$1
shots=$2
size=$3
screen_width=${size%x*}
screen_height=${size#*x}

source "$(dirname "$0")/session.sh"
e2e_require Xvfb dbus-daemon xdotool import convert
e2e_begin "$shots" "windows-e2e-$size"

fail() {
  echo "FAIL ($size): $*"
  shot failure || true
  echo "--- where things were"
  cat "$scratch/screen.txt.places" 2>/dev/null || true
  cat "$scratch"/*.log 2>/dev/null || true
  exit 1
}

e2e_start_bus
e2e_start_accessibility
e2e_start_screen "$size"

# Sets px py pw ph to where the element (role | name, see screen_place) is; fails unless it is
# placed.
place() {
  local where
  where=$(expect_place "$1") || fail "not placed on screen: $1"
  read -r px py pw ph <<<"$where"
}

# The same, failing unless the element lies wholly on the screen.
expect_on_screen() {
  place "$1"
  if ((px < 0 || py < 0 || px + pw > screen_width || py + ph > screen_height)); then
    fail "$1 lies at $px,$py ${pw}x$ph, off the screen"
  fi
}

# A few sayings, one of them long.
profile="windows$$"
mkdir -p "$XDG_DATA_HOME/Quillet-$profile"
list=""
for text in "Well done is better than well said." "Still waters run deep." \
  "The best time to plant a tree was twenty years ago. The second best time is now." \
  "Fall seven times, stand up eight." "Nothing will work unless you do."; do
  list+="${list:+,}{\"id\":\"$(tr a-z A-Z </proc/sys/kernel/random/uuid)\",\"text\":\"$text\",\"rating\":3,"
  list+="\"isResting\":false,\"addedAt\":\"2026-03-01T08:00:00Z\",\"timesShown\":0}"
done
printf '[%s]' "$list" >"$XDG_DATA_HOME/Quillet-$profile/sayings.json"

"$program" -profile "$profile" -open library >"$scratch/quillet.log" 2>&1 &
pids+=($!)
expect_on_screen "frame \| Quillet"
wx=$px wy=$py ww=$pw wh=$ph
expect_screen "check box \| My sayings \| checked$"
shot library

# The editor with its details open: taller than a small screen, its buttons still on it.
click_place "push button \| Add"
expect_screen "dialog \| New Saying$"
click_place "push button \| More about it"
expect_screen "label \| Kind$"
sleep 0.5
expect_on_screen "dialog \| New Saying"
expect_on_screen "push button \| Cancel"
expect_on_screen "push button \| Keep it"
shot editor-details
xdotool key Escape
expect_screen_gone "dialog \| New Saying$"

# The delete confirmation, from a row's menu.
place "(tree|tree table|list|table) \| .*"
xdotool mousemove $((px + 150)) $((py + 30)) click 3
click_place "menu item \| Delete…"
expect_on_screen "(alert|dialog) \| Delete this saying\?"
((pw >= 400)) || fail "the delete confirmation is only $pw pixels wide"
shot delete-confirmation
xdotool key Escape
expect_screen_gone "(alert|dialog) \| Delete this saying\?$"

# The file chooser.
click_place "(push button|button menu) \| More"
click_place "menu item \| Import from a File…"
expect_on_screen "(dialog|file chooser) \| Import from a File"
((pw >= 700 && ph >= 450)) || fail "the file chooser is only ${pw}x$ph"
shot file-chooser
xdotool key Escape
expect_screen_gone "(dialog|file chooser) \| Import from a File$"

# The sync dialog under its HTTPS message.
click_place "check box \| Settings"
expect_screen "check box \| Settings \| checked$"
# The sync row may lie below the fold of a low screen.
sync_button_shows() { screen_place "push button \| Sync server…" >/dev/null; }
for _ in 1 2 3 4 5; do
  sync_button_shows && break
  xdotool mousemove $((wx + ww / 2)) $((wy + wh / 2)) click --repeat 5 5
  sleep 0.3
done
click_place "push button \| Sync server…"
expect_on_screen "dialog \| Sync server"
((pw <= ww)) || fail "the sync dialog is $pw pixels wide, the library window $ww"
short_height=$ph
place "text \| Address"
field_height=$ph
click_place "text \| Address"
xdotool key ctrl+a
xdotool type --delay 10 "http://cloud.example.org/dav/"
click_place "push button \| Check"
grown() {
  local height
  read -r _ _ _ height <<<"$(screen_place "dialog \| Sync server")"
  ((height > short_height))
}
wait_for 10 grown || fail "the sync dialog did not grow for its message"
expect_on_screen "dialog \| Sync server"
((pw <= ww)) || fail "the sync dialog grew to $pw pixels wide"
place "text \| Address"
((ph == field_height)) || fail "the address field went from $field_height to $ph pixels high"
shot sync-dialog
xdotool key Escape
expect_screen_gone "dialog \| Sync server$"

# The about window, asked for by a second launch.
"$program" -profile "$profile" -open about >"$scratch/second.log" 2>&1
expect_on_screen "frame \| About Quillet"
shot about

echo "screenshots in $shots"
