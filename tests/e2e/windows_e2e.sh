#!/usr/bin/env bash
# The library window, its sheets and the about window of the real program on a screen of the size
# given (a small laptop's 1024x600, a common 1280x800), under a window manager (openbox) that
# frames and places them as a desktop does. Each window and sheet lies wholly on the screen, its
# frame and title bar included, as the accessibility tree and the window manager place it, and
# each sheet lies over its window: centred on it, or moved only as far as the screen's edge asks.
# The sheets: the editor with its details open and its buttons, the delete confirmation of a long
# saying with both its buttons, the file chooser and the import sheet it leads to, the save
# chooser, the share sheet, the offer of a collection file handed over by a second launch, and the
# sync dialog under its two-line HTTPS message (no wider than the library window, its fields as
# tall as before). Then the popover under the tray icon (trayer) on each of its pages: today, the
# add form with its details closed and open, and the add form the tray menu opens: each control
# lies inside the popover, and the popover on the screen, clear of the icon. Saves a screenshot of
# each into the folder given, as windows-e2e-SIZE-*.png.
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
e2e_require Xvfb dbus-daemon xdotool xprop xwininfo import convert trayer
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
e2e_start_window_manager
window_manager=${pids[-1]}
trayer --edge top --align right --widthtype request --height 28 --SetDockType true \
  --transparent true --alpha 0 --tint 0x2b2b2e >"$scratch/trayer.log" 2>&1 &
pids+=($!)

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

# The frame the window manager drew around the visible window of the title given (an extended
# regular expression), as "left right top bottom".
frame_extents() {
  local id
  id=$(xdotool search --onlyvisible --name "^($1)\$" 2>/dev/null | tail -n1)
  [ -n "$id" ] || return 1
  xprop -id "$id" _NET_FRAME_EXTENTS | sed -n 's/.*= *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1 \2 \3 \4/p' |
    grep .
}

# Fails unless the window (role | name) and the frame around it lie wholly on the screen, and,
# with a second element, unless the sheet lies over that window: its middle on the window's
# middle, across and down, except where the screen's edge stopped it.
expect_placed() {  # element title [window-element]
  sleep 0.5 # the program fits a window again once its frame is known
  local left right top bottom
  wait_for 10 frame_extents "$2" >/dev/null || fail "no frame around $2"
  read -r left right top bottom <<<"$(frame_extents "$2")"
  ((top > 0)) || fail "the frame around $2 has no title bar"
  place "$1"
  local x=$((px - left)) y=$((py - top)) width=$((pw + left + right)) height=$((ph + top + bottom))
  if ((x < 0 || y < 0 || x + width > screen_width || y + height > screen_height)); then
    fail "$1 lies in a frame at $x,$y ${width}x$height, off the ${size} screen"
  fi
  [ -n "${3:-}" ] || return 0
  local sx=$px sy=$py sw=$pw sh=$ph
  place "$3"
  local across=$((sx + sw / 2 - px - pw / 2)) down=$((sy + sh / 2 - py - ph / 2))
  if ((across < -2 || across > 2)); then
    fail "$1 at $sx,$sy ${sw}x$sh is not over its window at $px,$py ${pw}x$ph"
  fi
  if ((down < -2 || down > 2)) && ((y > 1 && y + height < screen_height - 1)); then
    fail "$1 at $sx,$sy ${sw}x$sh is not over its window at $px,$py ${pw}x$ph"
  fi
  echo "ok: $1 at $sx,$sy ${sw}x$sh over its window at $px,$py ${pw}x$ph"
  px=$sx py=$sy pw=$sw ph=$sh
}

library="frame \| Quillet"

# A few sayings, the first of them (loved most) about 2,900 characters long.
profile="windows$$"
mkdir -p "$XDG_DATA_HOME/Quillet-$profile"
long=$(printf 'A long saying goes on and on %.0s' $(seq 100))
list=""
rating=5
for text in "${long% }" "Well done is better than well said." "Still waters run deep." \
  "The best time to plant a tree was twenty years ago. The second best time is now." \
  "Fall seven times, stand up eight." "Nothing will work unless you do."; do
  list+="${list:+,}{\"id\":\"$(tr a-z A-Z </proc/sys/kernel/random/uuid)\",\"text\":\"$text\",\"rating\":$rating,"
  list+="\"isResting\":false,\"addedAt\":\"2026-03-01T08:00:00Z\",\"timesShown\":0}"
  rating=3
done
printf '[%s]' "$list" >"$XDG_DATA_HOME/Quillet-$profile/sayings.json"
printf 'Waste not, want not.\nMind the step.\nEarly to bed, early to rise.\n' >"$scratch/list.txt"
cat >"$scratch/Stoics.quillet" <<'JSON'
{
  "about": "A few lines from the Stoics, for slow mornings.",
  "from": "Marcus",
  "name": "Stoics",
  "quillet": 1,
  "sayings": [
    {"credit": "Epictetus", "text": "First say to yourself what you would be; and then do what you have to do."},
    {"credit": "Seneca", "text": "Luck is what happens when preparation meets opportunity."},
    {"credit": "Marcus Aurelius", "text": "The happiness of your life depends upon the quality of your thoughts."},
    {"text": "Waste no more time arguing about what a good man should be. Be one."},
    {"credit": "Seneca", "text": "We suffer more often in imagination than in reality."}
  ]
}
JSON

# The library window opens while the window manager is too busy to frame it, before any other
# window of the program shows the frame it will get: it is placed without knowing the frame, and
# still ends on the screen with its title bar once it is framed.
kill -STOP "$window_manager"
"$program" -profile "$profile" -open library >"$scratch/quillet.log" 2>&1 &
pids+=($!)
window_made() { xdotool search --name "^($1)\$" >/dev/null 2>&1; }
wait_for 10 window_made "Quillet" || true
sleep 1
kill -CONT "$window_manager"
expect_screen "check box \| My sayings \| checked$"
expect_placed "$library" "Quillet"
wx=$px wy=$py ww=$pw wh=$ph
shot library

# The transfer menu's item given.
transfer() {
  click_place "(push button|button menu) \| More"
  click_place "menu item \| $1"
}

# The editor with its details open: taller than a small screen, its buttons still on it.
click_place "push button \| Add"
expect_screen "dialog \| New Saying$"
click_place "push button \| More about it"
expect_screen "label \| Kind$"
expect_placed "dialog \| New Saying" "New Saying" "$library"
expect_on_screen "push button \| Cancel"
expect_on_screen "push button \| Keep it"
shot editor-details
xdotool key Escape
expect_screen_gone "dialog \| New Saying$"

# The delete confirmation of the long saying, from its row's menu: its words cut short, both
# buttons on the screen.
place "(tree|tree table|list|table) \| .*"
xdotool mousemove $((px + 150)) $((py + 30)) click 3
click_place "menu item \| Delete…"
expect_placed "(alert|dialog) \| Delete this saying\?" "Delete this saying\?" "$library"
((pw >= 400)) || fail "the delete confirmation is only $pw pixels wide"
expect_on_screen "push button \| Delete"
expect_on_screen "push button \| Cancel"
shot delete-confirmation
xdotool key Escape
expect_screen_gone "(alert|dialog) \| Delete this saying\?$"

# The file chooser, then the import sheet for the file chosen there.
transfer "Import from a File…"
expect_placed "(dialog|file chooser) \| Import from a File" "Import from a File" "$library"
((pw >= 700 && ph >= 450)) || fail "the file chooser is only ${pw}x$ph"
shot file-chooser
xdotool type --delay 10 "$scratch/list.txt"
xdotool key Return
expect_screen_gone "(dialog|file chooser) \| Import from a File$"
expect_screen "dialog \| Import$"
expect_placed "dialog \| Import" "Import" "$library"
shot import-sheet
xdotool key Escape
expect_screen_gone "dialog \| Import$"

# The save chooser of an export.
transfer "Export as Text…"
expect_placed "(dialog|file chooser) \| Export Sayings" "Export Sayings" "$library"
shot save-chooser
xdotool key Escape
expect_screen_gone "(dialog|file chooser) \| Export Sayings$"

# The share sheet.
transfer "Share as a Collection…"
expect_placed "dialog \| Share as a collection" "Share as a collection" "$library"
shot share-sheet
xdotool key Escape
expect_screen_gone "dialog \| Share as a collection$"

# The offer of a collection file handed over by a second launch, over the collections.
"$program" -profile "$profile" "$scratch/Stoics.quillet" >"$scratch/second.log" 2>&1
expect_screen "check box \| Collections \| checked$"
expect_placed "dialog \| Shared Collection" "Shared Collection" "$library"
shot offer-sheet
click_place "push button \| Not Now"
expect_screen_gone "dialog \| Shared Collection$"

# Back from the section switch, the keys reach the page's last control, the mix of collections,
# which comes into view although it lay below the window's bottom edge.
click_place "check box \| Collections"
xdotool key shift+Tab
sleep 0.5
expect_on_screen "check box \| Mostly mine"
((py + ph <= wy + wh)) || fail "\"Mostly mine\" lies at $py, below the library window's bottom edge at $((wy + wh))"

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
expect_placed "dialog \| Sync server" "Sync server" "$library"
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
# It grew downwards, from where it was.
expect_placed "dialog \| Sync server" "Sync server"
((pw <= ww)) || fail "the sync dialog grew to $pw pixels wide"
place "text \| Address"
((ph == field_height)) || fail "the address field went from $field_height to $ph pixels high"
shot sync-dialog
xdotool key Escape
expect_screen_gone "dialog \| Sync server$"

# The about window, asked for by a second launch, while the window manager is too busy to frame
# it: the program places it before it knows the frame, and it still lies whole on the screen.
kill -STOP "$window_manager"
launched=0
"$program" -profile "$profile" -open about >"$scratch/second.log" 2>&1 || launched=$?
wait_for 10 window_made "About Quillet" || true
sleep 1
kill -CONT "$window_manager"
((launched == 0)) || fail "the second launch ended with $launched"
expect_placed "frame \| About Quillet" "About Quillet"
shot about

# --- The popover under the tray icon.

# The flame in the tray, as "x y width height": the program's small visible window.
flame() {
  local w info
  for w in $(xdotool search --onlyvisible --class quillet 2>/dev/null); do
    info=$(xwininfo -id "$w" 2>/dev/null) || continue
    sed -n 's/.*Absolute upper-left [XY]: *//p; s/.*Width: *//p; s/.*Height: *//p' <<<"$info" | paste -sd ' ' |
      awk '$3 <= 48 && $4 <= 48 { print; found = 1 } END { exit !found }' && return 0
  done
  return 1
}
click_flame() {
  local at x y width height
  at=$(flame) || fail "no flame in the tray"
  read -r x y width height <<<"$at"
  xdotool mousemove $((x + width / 2)) $((y + height / 2)) click "$1"
}
# What the accessibility tree places of the popup on show: its own line, then its elements.
popup_places() {
  screen_text >/dev/null || return 1
  local places
  places=$(tac "$scratch/screen.txt.places" | sed '/^popup | /q' | tac)
  [[ "$places" == "popup | "* ]] && echo "$places"
}

# The controls of the popup that do not lie wholly inside the box given (x y right bottom): one
# "role | name | x y width height" a line.
controls_outside() {  # places x y right bottom
  tail -n +2 <<<"$1" | grep -E '^(push button|text|check box|radio button|label|slider) [|]' |
    awk -F ' [|] ' -v x="$2" -v y="$3" -v right="$4" -v bottom="$5" \
      '{ split($3, r, " ") } r[1] < x || r[2] < y || r[1] + r[3] > right || r[2] + r[4] > bottom' || true
}

# Fails unless the popover lies on the screen, clear of the flame, and each control of its page
# lies inside it. A page taller than the room below the flame scrolls there: its controls lie
# inside the popover across, and its last ones show once it is scrolled to its end. Saves a
# screenshot as popover-NAME (and popover-NAME-end scrolled to the end).
expect_popover_fits() {  # page-description name
  sleep 0.5 # the popover follows its page once the page has laid itself out
  local at places x y width height ix iy iw ih cut
  at=$(flame) || fail "no flame in the tray"
  read -r ix iy iw ih <<<"$at"
  places=$(popup_places) || fail "no popover on screen ($1)"
  read -r x y width height <<<"$(head -n1 <<<"$places" | awk -F ' [|] ' '{ print $3 }')"
  local where="the popover ($1) at $x,$y ${width}x$height"
  if ((x < 0 || y < 0 || x + width > screen_width || y + height > screen_height)); then
    fail "$where lies off the screen"
  fi
  if ((x < ix + iw && ix < x + width && y < iy + ih && iy < y + height)); then
    fail "$where covers the flame at $ix,$iy ${iw}x$ih"
  fi
  if ! grep -q '^scroll bar |' <<<"$places"; then
    cut=$(controls_outside "$places" "$x" "$y" $((x + width)) $((y + height)))
    shot "popover-$2"
  else
    shot "popover-$2"
    ((y + height >= screen_height - 16)) || fail "$where scrolls, though the screen has room below"
    cut=$(controls_outside "$places" "$x" -1000000 $((x + width)) 1000000)
    xdotool mousemove $((x + width / 2)) $((y + height / 2)) click --repeat 20 5
    sleep 0.3
    places=$(popup_places) || fail "no popover on screen ($1)"
    cut+=$(controls_outside "$places" "$x" "$y" $((x + width)) $((y + height)) | grep '^push button | Keep it |' || true)
    shot "popover-$2-end"
    xdotool click --repeat 20 4
    sleep 0.3
  fi
  [ -z "$cut" ] || fail "$where cuts:"$'\n'"$cut"
  echo "ok: $where, clear of the flame at $ix,$iy"
}

# Today, then the add form with its details open (as the editor left them), then closed.
click_flame 1
expect_screen "label \| (TODAY'S|YOUR) SAYING$"
expect_popover_fits today today
click_place "push button \| Add a saying"
expect_screen "label \| ADD A SAYING$"
expect_screen "label \| Kind$"
expect_popover_fits "the add form with its details" add-details
click_place "push button \| More about it"
expect_screen_gone "label \| Kind$"
expect_popover_fits "the add form" add
# Closed with Escape (a second one where the first went back to today).
popover_gone() { ! popup_places >/dev/null; }
xdotool key Escape
wait_for 2 popover_gone || xdotool key Escape
wait_for 10 popover_gone || fail "Escape did not close the popover"
# The add form the tray menu opens, its details opened there.
click_flame 3
click_place "menu item \| Add a Saying…"
expect_screen "label \| ADD A SAYING$"
click_place "push button \| More about it"
expect_screen "label \| Kind$"
expect_popover_fits "the add form from the tray menu, its details opened" menu-add-details

# The sheets and windows came and went, read by the accessibility watcher all along: the
# program's stderr holds only its own log, no element of a widget that is gone.
if grep "Accessible invalid" "$scratch/quillet.log"; then
  fail "the accessibility bridge was asked about elements of widgets that are gone"
fi

echo "screenshots in $shots"
