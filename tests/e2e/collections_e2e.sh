#!/usr/bin/env bash
# Collection files handed to the running program under Xvfb: one while the library window is
# closed, one while it is open on "My sayings". Each time the window must come up on the
# collections with the offer sheet over it. The first collection is an ordinary one; the second
# is hostile (markup in its name and sender, a name of 10,000 characters, lines of 100 KB), and
# neither the sheet nor the window may grow past the screen. Screenshots of both sheets and of
# the pane after each addition (scrolled to the new row) go into the folder given. Then a file that
# is no collection and one with too many sayings: a window names each with the reason.
#
# usage: collections_e2e.sh QUILLET SCREENSHOT_DIR
# Exits 77 (skipped) when a tool it needs is missing.
set -euo pipefail

program=$1
shots=$2

source "$(dirname "$0")/session.sh"
e2e_require Xvfb xdotool xwininfo dbus-daemon import convert
e2e_begin "$shots" collections-e2e

fail() {
  echo "FAIL: $*"
  shot failure || true
  echo "--- quillet's output"
  cat "$scratch/quillet.log" || true
  exit 1
}

e2e_start_bus
e2e_start_accessibility
screen_width=1024
screen_height=768
e2e_start_screen "${screen_width}x${screen_height}"

profile="collections$$"
standard="$XDG_CONFIG_HOME/quillet/studio.velmora.quillet.json"
service="studio.velmora.quillet.p$(printf '%s' "$profile" | od -An -tx1 | tr -d ' \n')"

runs() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$service" 2>/dev/null | grep -q 'boolean true'
}
window_named() {
  xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1
}
sheet() { window_named '^Shared Collection$'; }
has_sheet() { [ -n "$(sheet)" ]; }
no_sheet() { [ -z "$(sheet)" ]; }
library() { window_named '^Quillet$'; }
has_library() { [ -n "$(library)" ]; }
# The section the window shows, as the program last stored it.
section_is() {
  grep -A2 '"windowSection"' "$standard" 2>/dev/null | grep -q "\"value\" *: *\"$1\""
}
# Succeeds once the window is drawn: its picture is not one flat colour.
painted() {  # window file
  import -display "$DISPLAY" -window "$1" "$2" 2>/dev/null || return 1
  local spread
  spread=$(convert "$2" -colorspace Gray -format '%[fx:standard_deviation]' info:)
  awk "BEGIN { exit !($spread > 0.02) }"
}
# Succeeds once the window's picture differs from the one saved before.
scrolled() {  # window
  import -display "$DISPLAY" -window "$1" "$scratch/after.png" 2>/dev/null || return 1
  local change
  change=$(convert "$scratch/before.png" "$scratch/after.png" -compose difference -composite -colorspace Gray \
    -format '%[fx:mean]' info:)
  awk "BEGIN { exit !($change > 0.01) }"
}
# Fails when the window reaches past the screen.
on_screen() {  # window what
  local info width height
  info=$(xwininfo -id "$1")
  width=$(sed -n 's/.*Width: *//p' <<<"$info")
  height=$(sed -n 's/.*Height: *//p' <<<"$info")
  [ "$width" -le "$screen_width" ] || fail "$2 is $width wide, wider than the screen"
  [ "$height" -le "$screen_height" ] || fail "$2 is $height high, higher than the screen"
  echo "ok: $2 is ${width}x${height}"
}
second_launch() {
  timeout "$(e2e_seconds 20)" "$program" -profile "$profile" "$@" >>"$scratch/quillet.log" 2>&1 \
    || fail "a second launch with $* failed"
}
# Waits for the offer over the collections, checks that it names the collection as plain text
# (the pattern) and that both windows fit the screen, saves the screen as <name>, confirms with
# Return and saves the pane with the addition as <name>-added.
offered() {  # name pattern
  wait_for 15 has_sheet || fail "no offer sheet for $1"
  wait_for 5 section_is collections || fail "the window is not on the collections for $1"
  expect_screen "check box \| Collections \| checked$"
  expect_screen "dialog \| Shared Collection$"
  expect_screen "$2"
  wait_for 10 painted "$(sheet)" "$scratch/sheet.png" || fail "the sheet for $1 was not drawn"
  on_screen "$(sheet)" "the sheet for $1"
  on_screen "$(library)" "the window under the sheet for $1"
  shot "$1"
  # No window manager runs here: give the sheet the keyboard, then press Return.
  xdotool windowfocus "$(sheet)"
  xdotool key Return
  wait_for 10 no_sheet || fail "Return did not close the sheet for $1"
  wait_for 10 painted "$(library)" "$scratch/library.png" || fail "the pane after $1 was not drawn"
  on_screen "$(library)" "the window after adding $1"
  # The added collection is the last row: the wheel scrolls the pane down to it.
  cp "$scratch/library.png" "$scratch/before.png"
  xdotool mousemove --window "$(library)" 300 400 click --repeat 8 --delay 20 5
  wait_for 10 scrolled "$(library)" || fail "the pane did not scroll after adding $1"
  shot "$1-added"
}

# A normal collection and a hostile one.
cat >"$scratch/Stoics.quillet" <<'JSON'
{
  "_readme": "This is a collection of sayings for Quillet.",
  "about": "A few lines from the Stoics, for slow mornings.",
  "from": "Marcus",
  "name": "Stoics",
  "quillet": 1,
  "sayings": [
    {"credit": "Epictetus", "text": "First say to yourself what you would be; and then do what you have to do."},
    {"credit": "Seneca", "text": "Luck is what happens when preparation meets opportunity."},
    {"credit": "Marcus Aurelius", "text": "The happiness of your life depends upon the quality of your thoughts."},
    {"text": "Waste no more time arguing about what a good man should be. Be one."}
  ]
}
JSON
long_name="<b>Bold</b> <i>italic</i> &amp; <img src=x> $(head -c 10000 /dev/zero | tr '\0' W)"
long_word=$(head -c 102400 /dev/zero | tr '\0' x)
long_words=$(printf 'lorem ipsum dolor %.0s' $(seq 5700))
cat >"$scratch/Hostile.quillet" <<JSON
{
  "about": "<h1>About</h1> <a href=\"https://example.com\">click</a> $long_words",
  "from": "<u>Mallory</u> &lt;mallory@example.com&gt;",
  "name": "$long_name",
  "quillet": 1,
  "sayings": [
    {"credit": "<b>$long_word</b>", "text": "$long_word"},
    {"credit": "<i>nobody</i>", "text": "$long_words"},
    {"text": "<table><tr><td>cell</td></tr></table>"}
  ]
}
JSON

"$program" -profile "$profile" -demo 1 >"$scratch/quillet.log" 2>&1 &
pids+=($!)
wait_for 10 runs || fail "quillet did not take its bus name"

# --- The library window is closed: the file opens it on the collections, with the offer.
has_library && fail "the library window is open before any file arrives"
second_launch "$scratch/Stoics.quillet"
offered 1-stoics "label \| Stoics$"
echo "ok: a file handed over while the window was closed was offered over the collections"

# --- The window is open on "My sayings": the file moves it to the collections, with the offer.
second_launch -open library
wait_for 10 section_is sayings || fail "the window did not go to My sayings"
wait_for 10 has_library || fail "the library window did not open"
second_launch "$scratch/Hostile.quillet"
offered 2-hostile "label \| <b>Bold</b> <i>italic</i> &amp; <img src=x> WWWW"
echo "ok: a hostile file handed over while the window showed My sayings was offered over the collections"

# --- Files that cannot be opened: a window says which and why.
printf '{"quillet": 1, "name": ' >"$scratch/broken.quillet"
/usr/bin/python3 - "$scratch/Crowded.quillet" <<'PY'
import json, sys
lines = [{"text": "Saying number %d" % i} for i in range(10000)]
with open(sys.argv[1], "w") as f:
    json.dump({"quillet": 1, "name": "Crowded", "sayings": lines}, f)
PY
second_launch "$scratch/broken.quillet"
expect_screen "“broken\.quillet” could not be opened\."
expect_screen "It is not a Quillet collection\."
shot 3-not-a-collection
second_launch "$scratch/Crowded.quillet"
expect_screen "“Crowded\.quillet” could not be opened\."
expect_screen "It holds more than 2,?000 sayings, the most a collection can hold\."
expect_screen_gone "broken\.quillet” could not be opened"
shot 4-too-many-sayings
echo "ok: files that could not be opened were named in a window with the reason"
echo "screenshots in $shots"
