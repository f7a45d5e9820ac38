#!/usr/bin/env bash
# Quillet end to end on a private X screen and session bus: the flame in a tray (trayer), the
# first-launch popover, clicks on the flame, Tab round the popover, the tray menu, a second
# launch that posts the current saying to a notification server (dunst), one that hands over a
# collection file, one with nothing that shows the popover, and quitting from the menu. Then a launch on a later
# day: the morning's saying is delivered, the flame fills in, and opening the popover reads it.
# What the user sees is read through the accessibility tree (and dunst's own record for the
# notifications). Screenshots go into the folder given, for people to look at.
#
# usage: tray_e2e.sh QUILLET SOURCE_DIR SCREENSHOT_DIR
# Exits 77 (skipped) when a tool it needs is missing.
set -euo pipefail

program=$1
source_dir=$2
shots=$3

source "$(dirname "$0")/session.sh"
e2e_require Xvfb trayer xdotool xwininfo dunst dunstctl dbus-daemon import compare

# A fresh home: the program starts as on its first launch.
e2e_begin "$shots" e2e

fail() {
  echo "FAIL: $*"
  shot failure || true
  echo "--- quillet's output"
  cat "$scratch/quillet.log" || true
  exit 1
}

# --- The session: bus, screen, tray and notification server. The bus starts no services
# by itself (dunst is activatable on a normal session bus), so only what runs here answers.
e2e_start_bus
e2e_start_accessibility
e2e_start_screen

trayer --edge top --align right --widthtype request --height 28 --SetDockType true \
  --transparent true --alpha 0 --tint 0x2b2b2e >"$scratch/trayer.log" 2>&1 &
pids+=($!)
dunst -config "$source_dir/resources/test/dunstrc" >"$scratch/dunst.log" 2>&1 &
pids+=($!)
wait_for 10 dunstctl is-paused >/dev/null 2>&1 || fail "dunst did not start"

# --- What the program will find: one saying of the user's own, and a rhythm of every day of the
# week, so that the test holds on any day.
profile="e2e$$"
defaults="$XDG_CONFIG_HOME/quillet/studio.velmora.quillet.$profile.json"
every_day=$(printf '%s' '{"arrival":"firstOfDay","delivery":"notification","frequency":"onceADay","hour":8,"minute":30,"waitUntilAtMac":true,"weekdays":[1,2,3,4,5,6,7]}' | base64 -w0)
mkdir -p "$XDG_CONFIG_HOME/quillet"
cat >"$defaults" <<JSON
{"schedule": {"type": "data", "value": "$every_day"}}
JSON
mkdir -p "$XDG_DATA_HOME/Quillet-$profile"
cat >"$XDG_DATA_HOME/Quillet-$profile/sayings.json" <<'JSON'
[
  {
    "addedAt": "2024-03-01T08:00:00Z",
    "credit": "Seneca",
    "id": "6F1D0B2C-8C55-4E3A-9A57-2D4E7C1B9F10",
    "text": "Luck is what happens when preparation meets opportunity."
  }
]
JSON

# Visible windows of the program, one "id x y width height override" a line ("override" is
# yes for popups: the popover and menus).
quillet_windows() {
  local w
  for w in $(xdotool search --onlyvisible --class quillet 2>/dev/null); do
    local info
    info=$(xwininfo -id "$w" 2>/dev/null) || continue
    local x y width height override
    x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    width=$(sed -n 's/.*Width: *//p' <<<"$info")
    height=$(sed -n 's/.*Height: *//p' <<<"$info")
    override=$(sed -n 's/.*Override Redirect State: *//p' <<<"$info")
    echo "$w $x $y $width $height $override"
  done
}

# The flame: the small window the tray holds.
flame_shown() {
  quillet_windows | awk '$4 <= 48 && $5 <= 48 { found = 1 } END { exit !found }'
}
popup_shown() {
  quillet_windows | awk '$4 > 48 && $6 == "yes" { found = 1 } END { exit !found }'
}
popup_gone() { ! popup_shown; }
window_shown() {
  quillet_windows | awk '$4 > 48 && $6 != "yes" { found = 1 } END { exit !found }'
}
click_flame() {
  local button=$1 at
  at=$(quillet_windows | awk '$4 <= 48 && $5 <= 48 { print int($2 + $4 / 2), int($3 + $5 / 2); exit }')
  [ -n "$at" ] || fail "no flame to click"
  # shellcheck disable=SC2086
  xdotool mousemove $at click "$button"
}
flame_picture() {
  local w
  w=$(quillet_windows | awk '$4 <= 48 && $5 <= 48 { print $1; exit }')
  import -display "$DISPLAY" -window "$w" "$1"
}
quillet_runs() { child_running "$quillet"; }
displayed() { [ "$(dunstctl count displayed 2>/dev/null || echo 0)" -ge 1 ] 2>/dev/null; }
second_launch() {
  timeout "$(e2e_seconds 20)" "$program" -profile "$profile" "$@" >>"$scratch/quillet.log" 2>&1 \
    || fail "a second launch with $* failed"
}

# --- First launch.
"$program" -profile "$profile" >"$scratch/quillet.log" 2>&1 &
quillet=$!
pids+=("$quillet")
wait_for 15 flame_shown || fail "the flame did not appear in the tray"
shot 1-flame
echo "ok: the flame is in the tray"

# The first launch shows today's saying after 0.7 s, its stars one adjustable element.
wait_for 10 popup_shown || fail "the first-launch popover did not open"
expect_screen "text \| Luck is what happens when preparation meets opportunity\.$"
expect_screen "\| Seneca$"
# Unrated: the value lies within the range it reports.
expect_screen "slider \| Rating \| value 0 of 0 to 5$"
shot 2-welcome
echo "ok: the first-launch popover opened on the saying and its credit"

# A click on the flame closes the popover (the same click must not reopen it); the next opens it.
click_flame 1
wait_for 5 popup_gone || fail "a click on the flame did not close the popover"
sleep 1
popup_gone || fail "the popover came back after the click that closed it"
click_flame 1
wait_for 5 popup_shown || fail "a click on the flame did not open the popover"
expect_screen "text \| Luck is what happens when preparation meets opportunity\.$"
shot 3-popover
xdotool key Escape
wait_for 5 popup_gone || fail "Escape did not close the popover"
echo "ok: clicks on the flame toggle the popover"

# Tab goes round the popover as it is drawn, every stop named ("Another saying" waits for a
# second saying), and round again to the first.
click_flame 1
wait_for 5 popup_shown || fail "a click on the flame did not open the popover"
expect_screen "text \| Luck is what happens when preparation meets opportunity\.$"
stops=("push button | More for this saying" "push button | Add a saying"
  "push button | Your sayings, collections and settings" "slider | Rating")
focus_is() { [ "$(screen_focus)" = "$1" ]; }
for stop in "${stops[@]}" "${stops[0]}"; do
  xdotool key Tab
  wait_for 5 focus_is "$stop" || fail "Tab went to \"$(screen_focus)\", not to \"$stop\""
done
shot 3-popover-tab
xdotool key Escape
wait_for 5 popup_gone || fail "Escape did not close the popover"
echo "ok: Tab goes round the popover as it is drawn"
# The flame of a read saying, to tell the unread one from later.
flame_picture "$scratch/flame-read.png"

# A right click pops up the menu with its items; Escape closes it.
click_flame 3
wait_for 5 popup_shown || fail "a right click did not pop up the menu"
for item in "Add a Saying…" "Your Sayings…" "Collections…" "Settings…" "About Quillet" "Quit Quillet"; do
  expect_screen "menu item \| $item$"
done
shot 4-menu
xdotool key Escape
wait_for 5 popup_gone || fail "Escape did not close the menu"
echo "ok: a right click pops up the menu"

# A second launch asks the running copy to post the current saying.
second_launch -open notification
wait_for 10 displayed || fail "no notification was shown"
shot 5-notification
expect_notification "Today's saying | Luck is what happens when preparation meets opportunity.\\nSeneca"
echo "ok: a second launch with -open notification posted the saying"

# A second launch with nothing shows the popover on today.
second_launch
wait_for 10 popup_shown || fail "a second launch did not show the popover"
xdotool key Escape
wait_for 5 popup_gone || fail "Escape did not close the popover"
echo "ok: a second launch shows the popover"

# A second launch hands a collection file over: the library window opens on it.
cat >"$scratch/Stoics.quillet" <<'JSON'
{
  "_readme": "This is a collection of sayings for Quillet.",
  "about": "A few lines from the Stoics.",
  "from": "Marcus",
  "name": "Stoics",
  "quillet": 1,
  "sayings": [
    {"credit": "Epictetus", "text": "First say to yourself what you would be; and then do what you have to do."}
  ]
}
JSON
second_launch "$scratch/Stoics.quillet"
wait_for 10 window_shown || fail "the collection file did not open the library window"
expect_screen "check box \| Collections \| checked$"
expect_screen "Stoics"
shot 6-collection-file
echo "ok: a second launch with a collection file opened the library window"

# Quit Quillet from the tray menu: the last item.
quit_from_menu() {
  # Only a way to quit (the menu itself is checked above): on a loaded machine a click that
  # comes right after the popover closed may meet it still going, so a second one is allowed.
  click_flame 3
  if ! wait_for 5 popup_shown; then
    click_flame 3
    wait_for 5 popup_shown || fail "a right click did not pop up the menu"
  fi
  xdotool key Up Return
  wait_for 10 eval '! quillet_runs' || fail "Quit Quillet did not end the program"
  wait "$quillet" || fail "the program ended with status $?"
}
quit_from_menu
echo "ok: Quit Quillet ended the program"

# --- A later day: the last delivery was two days ago, so the launch delivers the morning's
# saying (no first-launch popover this time).
seconds_now=$(date +%s)
cat >"$defaults" <<JSON
{"lastDeliveryAt": {"type": "double", "value": $((seconds_now - 2 * 86400))},
 "schedule": {"type": "data", "value": "$every_day"}}
JSON
"$program" -profile "$profile" >>"$scratch/quillet.log" 2>&1 &
quillet=$!
pids+=("$quillet")
wait_for 15 flame_shown || fail "the flame did not appear in the tray again"
wait_for 10 displayed || fail "the delivered saying was not posted"
flame_filled() {
  flame_picture "$scratch/flame-now.png"
  ! compare -metric AE "$scratch/flame-read.png" "$scratch/flame-now.png" null: 2>/dev/null
}
wait_for 5 flame_filled || fail "the flame did not fill in for the unread saying"
shot 7-delivered
echo "ok: the morning's saying was delivered and posted"

# Opening the popover reads it: the notification goes and the flame empties.
click_flame 1
wait_for 5 popup_shown || fail "a click on the flame did not open the popover"
not_displayed() { ! displayed; }
wait_for 10 not_displayed || fail "the notification stayed after the saying was read"
expect_notification "Today's saying | Luck is what happens when preparation meets opportunity.\\nSeneca"
flame_empty() { ! flame_filled; }
wait_for 5 flame_empty || fail "the flame did not empty when the saying was read"
shot 8-read
echo "ok: opening the popover read the saying; the notification went and the flame emptied"
xdotool key Escape
wait_for 5 popup_gone || fail "Escape did not close the popover"
quit_from_menu
