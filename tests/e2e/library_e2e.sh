#!/usr/bin/env bash
# The library window of the real program under Xvfb, for people to look at: "My sayings" with
# fifty sayings (some resting, some rated), a search, the editor over the window, and the three
# empty states (no sayings, a search that finds nothing, nothing resting), and what a screen
# reader reads of a row's controls (the keys working on the row they moved to, which stays in view
# as it sorts elsewhere, and the rest button described anew) and of the time of set times. Each
# case starts the program on a list of its own with "-open library" and saves a screenshot into
# the folder given.
#
# usage: library_e2e.sh QUILLET SCREENSHOT_DIR
# Exits 77 (skipped) when a tool it needs is missing.
set -euo pipefail

program=$1
shots=$2

source "$(dirname "$0")/session.sh"
e2e_require Xvfb dbus-daemon xdotool xwininfo import convert
e2e_begin "$shots" library-e2e

fail() {
  echo "FAIL: $*"
  shot failure || true
  cat "$scratch"/*.log 2>/dev/null || true
  exit 1
}

e2e_start_bus
e2e_start_accessibility
e2e_start_screen

# One saying as sayings.json holds it: text credit work themes(json) rating resting lastShownAt addedAt
saying() {
  local shown=""
  [ -n "$7" ] && shown="\"lastShownAt\":\"$7\","
  printf '{"id":"%s","text":"%s","credit":"%s","work":"%s","themes":%s,"rating":%s,"isResting":%s,%s"addedAt":"%s","timesShown":1}' \
    "$(tr a-z A-Z </proc/sys/kernel/random/uuid)" "$1" "$2" "$3" "$4" "$5" "$6" "$shown" "$8"
}

texts=(
  "Well done is better than well said.|Benjamin Franklin|Poor Richard's Almanack"
  "The best time to plant a tree was twenty years ago. The second best time is now.||"
  "Still waters run deep.||"
  "Whatever you are, be a good one.|Abraham Lincoln|"
  "What we learn with pleasure we never forget.|Alfred Mercier|"
  "Fall seven times, stand up eight.||"
  "Call mother on Sundays.||"
  "Do not count your chickens before they are hatched.|Aesop|The Milkmaid and Her Pail"
  "It is never too late to be what you might have been.|George Eliot|"
  "Nothing will work unless you do.|Maya Angelou|"
)
themes=('["Calm"]' '[]' '["Patience","Calm"]' '[]' '["Learning"]' '["Courage"]' '[]' '["Patience"]' '[]' '["Work","Courage"]')

fifty() {
  local i list="" line text credit work
  for ((i = 0; i < 50; i++)); do
    IFS='|' read -r text credit work <<<"${texts[i % 10]}"
    [ "$i" -ge 10 ] && text="$text ($((i / 10 + 1)))"
    local resting=false shown=""
    ((i % 7 == 3)) && resting=true
    ((i % 3 == 0)) && shown="2026-1$((i % 2 + 1))-0$((i % 9 + 1))T08:00:00Z"
    list+="${list:+,}$(saying "$text" "$credit" "$work" "${themes[i % 10]}" $(((i * 7) % 6)) $resting "$shown" \
      "2026-0$((i % 9 + 1))-1$((i % 10))T08:00:00Z")"
  done
  echo "[$list]"
}

# The library window once it shows: "id x y width height".
library_window() {
  local w
  for w in $(xdotool search --onlyvisible --name '^Quillet$' 2>/dev/null); do
    local info
    info=$(xwininfo -id "$w" 2>/dev/null) || continue
    echo "$w $(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info") $(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")" \
      "$(sed -n 's/.*Width: *//p' <<<"$info") $(sed -n 's/.*Height: *//p' <<<"$info")"
    return 0
  done
  return 1
}

pid=""
# Starts the program on a list of its own, opened on the library window.
start() {
  local name=$1 list=$2 profile="lib$$$1"
  profile=${profile//-/}
  mkdir -p "$XDG_DATA_HOME/Quillet-$profile"
  [ -n "$list" ] && printf '%s' "$list" >"$XDG_DATA_HOME/Quillet-$profile/sayings.json"
  "$program" -profile "$profile" -open library >"$scratch/$name.log" 2>&1 &
  pid=$!
  pids+=($pid)
  wait_for 15 library_window >/dev/null || fail "no library window for $name"
  expect_screen "check box \| My sayings \| checked$"
  read -r win wx wy ww wh <<<"$(library_window)"
}

stop() {
  stop_child "$pid"
  wait "$pid" 2>/dev/null || true
}

# Clicks at a point of the library window.
click() {
  xdotool mousemove $((wx + $1)) $((wy + $2)) click 1
}

window_shot() {
  import -display "$DISPLAY" -window root -crop "${ww}x${wh}+${wx}+${wy}" "$shots/library-e2e-$1.png"
}

# Where the toolbar's controls sit, from the window's top (under the menu bar): the search
# field's row and the "Show" row.
search_y=94
show_y=133

start fifty "$(fifty)"
window_shot my-sayings
# The pointer on the first row brings its live controls.
xdotool mousemove $((wx + 300)) $((wy + 195))
hovered() {
  window_shot hovered-row
  ! compare -metric AE "$shots/library-e2e-my-sayings.png" "$shots/library-e2e-hovered-row.png" null: 2>/dev/null
}
wait_for 5 hovered || fail "the pointer on a row brought no controls"
# Its controls are read under it: the stars, the rest button and "More".
under_rows_show() {
  screen_text | awk '
    /^ *list item \| / { match($0, /^ */); depth = RLENGTH; inside = 1; next }
    inside { match($0, /^ */); if (RLENGTH > depth) { sub(/^ */, ""); print } else inside = 0 }' | grep -E -- "^($1)$" >/dev/null
}
for control in "slider \| Rating \| value [1-5] of 1 to 5" "push button \| (Rest|Wake) this saying" \
  "(push button|push button menu|button menu) \| More"; do
  wait_for 10 under_rows_show "$control" || {
    screen_text || true
    fail "not under a row of the list: $control"
  }
done
# "More" is described by the saying whose menu it is, not by its own name again.
more_names_its_saying() {
  screen_describes "(push button|push button menu|button menu) \| More \| .*[a-z].*" &&
    ! screen_describes "(push button|push button menu|button menu) \| More \| More"
}
wait_for 10 more_names_its_saying || {
  cat "$scratch/screen.txt.descriptions"
  fail "a row's \"More\" does not name its saying"
}
# Woken and rested from its button, the row's button is described anew, and a screen reader that
# read the old description is told.
described() {  # title description
  screen_describes "push button \| $1 \| $2"
}
press_rest() {  # title-now title-then description-then
  click_place "push button \| $1"
  expect_screen "push button \| $2"
  wait_for 10 described "$2" "$3" || {
    cat "$scratch/screen.txt.descriptions"
    fail "the button \"$2\" keeps an old description"
  }
}
rest="Rest it, so you stop seeing it for now"
wake="Wake it, so you see it again"
wait_for 10 described "(Rest|Wake) this saying" "($rest|$wake)" || fail "the rest button is not described"
if described "Wake this saying" "$wake"; then
  press_rest "Wake this saying" "Rest this saying" "$rest"
  press_rest "Rest this saying" "Wake this saying" "$wake"
else
  press_rest "Rest this saying" "Wake this saying" "$wake"
  press_rest "Wake this saying" "Rest this saying" "$rest"
fi
# The keys work on the row they moved to, wherever the pointer rests: the first row clicked, two
# rows down, then Tab goes to the stars of the third row, as a screen reader reads them under it.
# Rated down with Left, that row sorts further down the list while its stars keep the keys: it
# comes into view there, its stars under it, and the next Left rates it where it is seen.
# The rows in view, one a line, with "| value N" after the one that has the stars under it.
rows_read() {
  screen_text | awk '
    /^ *list item \| / { match($0, /^ */); depth = RLENGTH; name = $0; sub(/^ *list item \| /, "", name); sub(/ \|.*/, "", name)
                          if (row != "") print row; row = name; next }
    row != "" && /^ *slider \| Rating \| / { match($0, /^ */); if (RLENGTH > depth) { v = $0; sub(/.*value /, "", v); sub(/ .*/, "", v); row = row " | value " v } }
    END { if (row != "") print row }'
}
rated_row() { rows_read | grep ' | value ' | head -n1; }
list_place() { screen_place "(tree|tree table|list|table) \| Your sayings"; }
click 300 195
sleep 0.3
xdotool key Down Down
sleep 0.3
third=$(rows_read | sed -n 3p | sed 's/ | value .*//')
[ -n "$third" ] || fail "no third row read"
xdotool key Tab
stars_on_third() { [ "$(rated_row | sed 's/ | value .*//')" = "$third" ]; }
wait_for 10 stars_on_third || {
  rows_read
  fail "Tab went to the stars of \"$(rated_row)\", not of the third row \"$third\""
}
rating=$(rated_row | sed 's/.* | value //')
read -r lx ly lw lh <<<"$(list_place)"
for _ in 1 2; do
  xdotool key Left
  rating=$((rating - 1))
  rated_in_view() {
    [ "$(rated_row)" = "$third | value $rating" ] || return 1
    local sx sy sw sh
    read -r sx sy sw sh <<<"$(screen_place "slider \| Rating")" || return 1
    ((sy >= ly && sy + sh <= ly + lh))
  }
  wait_for 10 rated_in_view || {
    rows_read
    echo "the stars at: $(screen_place "slider \| Rating" || true), the list at $lx $ly $lw $lh"
    fail "\"$third\", rated $rating with the keys, is not in view with its stars"
  }
done
window_shot rated-with-keys
click 120 $search_y
xdotool type --delay 30 "courage"
expect_screen "text \| Search your sayings \| text courage$"
window_shot search
xdotool key ctrl+a BackSpace
expect_screen_gone "text courage$"
click $((ww - 30)) $search_y   # "More": the transfer menu
expect_screen "menu item \| Paste a List…$"
shot transfer-menu
xdotool key Escape
expect_screen_gone "menu item \| Paste a List…$"
click $((ww - 92)) $search_y   # "Add"
expect_screen "dialog \| New Saying$"
xdotool type --delay 20 "A journey of a thousand miles begins with a single step."
expect_screen "A journey of a thousand miles begins with a single step\.$"
shot editor
xdotool key Escape
expect_screen_gone "dialog \| New Saying$"
click 120 $search_y
xdotool type --delay 30 "zebra crossing"
expect_screen "label \| Nothing matches$"
window_shot nothing-matches
# The time of set times reads as the time it shows, named by the words beside it.
click_place "check box \| Settings"
click_place "radio button \| At set times of day"
expect_screen "spin button \| At \| text [0-9]{1,2}:[0-9]{2}.*$"
click_place "check box \| Twice a day"
expect_screen "spin button \| Starting at \| text [0-9]{1,2}:[0-9]{2}.*$"
stop

start empty ""
expect_screen "label \| No sayings yet$"
window_shot no-sayings
stop

start none-resting "[$(saying "Still waters run deep." "" "" '["Calm"]' 4 false "" "2026-03-01T08:00:00Z")]"
click 215 $show_y   # "Resting 0"
expect_screen "check box \| Resting 0 \| checked$"
expect_screen "label \| Nothing is resting$"
window_shot nothing-resting
stop

# The window is light on the black screen: an all-black picture means nothing showed.
for png in "$shots"/library-e2e-*.png; do
  mean=$(convert "$png" -colorspace Gray -format '%[fx:mean]' info:)
  awk "BEGIN { exit !($mean < 0.05) }" && fail "nothing showed in $png"
done
echo "screenshots in $shots"
