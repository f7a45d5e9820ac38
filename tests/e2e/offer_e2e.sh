#!/usr/bin/env bash
# A collection file handed over by a second launch, as a file manager does, while the program
# runs with no window open, under a window manager (openbox) on a screen of the size given. Each
# time, the library window opens on the collections with the offer sheet stacked above it, the
# sheet is the active window and takes the keys (Escape closes it), and the library window then
# takes them again (Escape closes it too, leaving no window open for the next try). Many tries in
# a row: the window manager stacks and focuses the two new windows in its own time. Saves a
# screenshot of the first offer into the folder given, as offer-e2e-SIZE-*.png.
#
# usage: offer_e2e.sh QUILLET SCREENSHOT_DIR WIDTHxHEIGHT [TRIES]
# Exits 77 (skipped) when a tool it needs is missing.
set -euo pipefail

program=$1
shots=$2
size=$3
tries=${4:-8}

source "$(dirname "$0")/session.sh"
e2e_require Xvfb dbus-daemon xdotool xprop import
e2e_begin "$shots" "offer-e2e-$size"

fail() {
  echo "FAIL ($size, try $try of $tries): $*"
  shot failure || true
  echo "--- stacked, bottom to top: $(stacking)"
  echo "--- the sheet: $(sheet), the library window: $(library), active: $(xdotool getactivewindow 2>/dev/null || true), focus: $(xdotool getwindowfocus -f 2>/dev/null || true)"
  cat "$scratch"/*.log 2>/dev/null || true
  exit 1
}
try=0

e2e_start_bus
e2e_start_accessibility
e2e_start_screen "$size"
e2e_start_window_manager

profile="offer$$"
service="studio.velmora.quillet.p$(printf '%s' "$profile" | od -An -tx1 | tr -d ' \n')"
cat >"$scratch/Stoics.quillet" <<'JSON'
{
  "about": "A few lines from the Stoics, for slow mornings.",
  "from": "Marcus",
  "name": "Stoics",
  "quillet": 1,
  "sayings": [
    {"credit": "Epictetus", "text": "First say to yourself what you would be; and then do what you have to do."},
    {"credit": "Seneca", "text": "Luck is what happens when preparation meets opportunity."}
  ]
}
JSON

runs() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$service" 2>/dev/null | grep -q 'boolean true'
}
window_named() {
  xdotool search --onlyvisible --name "^($1)\$" 2>/dev/null | head -n1
}
sheet() { window_named 'Shared Collection'; }
library() { window_named 'Quillet'; }
no_window() { [ -z "$(library)" ] && [ -z "$(sheet)" ]; }
no_sheet() { [ -z "$(sheet)" ]; }

# The managed windows as the window manager stacks them, bottom to top, as decimal ids.
stacking() {
  xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | sed 's/^[^#]*# *//; s/, */ /g' |
    xargs -n1 2>/dev/null | while read -r id; do printf '%d\n' "$id"; done | paste -sd ' '
}

# Whether the window given is stacked above the other one given.
stacked_above() {  # window other
  local order position=0 above=-1 below=-1 id
  order=$(stacking)
  for id in $order; do
    [ "$id" = "$1" ] && above=$position
    [ "$id" = "$2" ] && below=$position
    position=$((position + 1))
  done
  ((above >= 0 && below >= 0 && above > below))
}

# Whether the sheet lies above the library window and is the active window.
sheet_on_top() {
  local over under
  over=$(sheet) under=$(library)
  [ -n "$over" ] && [ -n "$under" ] && stacked_above "$over" "$under" &&
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$over" ]
}
focus_is() { screen_focus | grep -qxF -- "$1"; }
library_active() {
  local window
  window=$(library)
  [ -n "$window" ] && [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ]
}

"$program" -profile "$profile" >"$scratch/quillet.log" 2>&1 &
pids+=($!)
wait_for 10 runs || fail "quillet did not take its bus name"
# A new user is welcomed with the popover; Escape closes it.
expect_screen "label \| (TODAY'S|YOUR) SAYING$"
xdotool key Escape
expect_screen_gone "label \| (TODAY'S|YOUR) SAYING$"
no_window || fail "a window is open before any file arrives"

for ((try = 1; try <= tries; try++)); do
  timeout "$(e2e_seconds 20)" "$program" -profile "$profile" "$scratch/Stoics.quillet" >>"$scratch/second.log" 2>&1 ||
    fail "the second launch with the file failed"
  wait_for 15 sheet_on_top || fail "the offer sheet did not come up on top with the keyboard"
  expect_screen "check box \| Collections \| checked$"
  expect_screen "dialog \| Shared Collection$"
  # The keyboard starts on a control a screen reader names.
  ((try == 1)) && { wait_for 5 focus_is "push button | Add Collection" || fail "the sheet opened with the focus on \"$(screen_focus)\""; }
  # It stays there once the window manager is done with both windows.
  sleep 0.5
  sheet_on_top || fail "the offer sheet went below the library window or lost the keyboard"
  ((try == 1)) && shot offer
  xdotool key Escape
  wait_for 10 no_sheet || fail "Escape did not close the offer sheet"
  wait_for 10 library_active || fail "the library window did not take the keyboard back"
  xdotool key Escape
  wait_for 10 no_window || fail "Escape did not close the library window"
  echo "ok: try $try: the offer came up over the library window with the keyboard"
done
echo "screenshots in $shots"
