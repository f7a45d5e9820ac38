# The private session every end-to-end script runs in: its own home and XDG folders, a session
# bus that starts no services by itself (so only what the script runs answers), an X screen,
# the accessibility bus the scripts read the screen through, and the clean-up of everything it
# started. Sourced by the *_e2e.sh scripts.

source "$(dirname "${BASH_SOURCE[0]}")/../private_folders.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../children.sh"

# Skips the test (exit 77) when one of the tools is missing.
e2e_require() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "SKIP: $tool is not installed"
      exit 77
    fi
  done
}

# Ends what the script started, newest first, and removes the scratch folder.
e2e_cleanup() {
  local status=$?
  local i pid
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    stop_child "${pids[i]}" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$scratch"
  exit "$status"
}

# A fresh scratch folder and home; screenshots named <prefix>-*.png go into the folder given.
e2e_begin() {
  shots=$1
  shot_prefix=$2
  scratch=$(mktemp -d)
  pids=()
  trap e2e_cleanup EXIT
  use_private_folders "$scratch"
  unset WAYLAND_DISPLAY XDG_SESSION_TYPE SESSION_MANAGER
  export QT_QPA_PLATFORM=xcb
  # The texts the scripts read are English, whatever the machine's locale.
  export LC_ALL=C.UTF-8 LANGUAGE=en
  mkdir -p "$shots"
  rm -f "$shots/$shot_prefix"-*.png
}

# The given seconds stretched by QUILLET_TEST_TIME_SCALE (a slow build sets it), rounded up.
e2e_seconds() {
  awk -v seconds="$1" -v scale="${QUILLET_TEST_TIME_SCALE:-1}" \
    'BEGIN { if (scale + 0 < 1) scale = 1; s = seconds * scale; printf "%d\n", (s == int(s)) ? s : int(s) + 1 }'
}

# Waits up to the given seconds (stretched in a slow build) for a command to succeed.
wait_for() {
  local deadline=$((SECONDS + $(e2e_seconds "$1")))
  shift
  until "$@"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      return 1
    fi
    sleep 0.1
  done
}

# Saves the whole screen as <prefix>-<name>.png.
shot() {
  import -display "$DISPLAY" -window root "$shots/$shot_prefix-$1.png"
}

e2e_start_bus() {
  write_bus_config "$scratch/bus.conf" "unix:path=$scratch/bus"
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/bus"
  dbus-daemon --config-file="$scratch/bus.conf" --nofork --nopidfile 2>"$scratch/bus.log" &
  pids+=($!)
  wait_for 10 test -S "$scratch/bus" || fail "the session bus did not start"
}

# An X screen of 1024x768, or of the size given (WIDTHxHEIGHT). Without -noreset the server
# starts over each time its last client leaves (the scripts' tools come and go all the time), and
# a program connecting at that moment is turned away.
e2e_start_screen() {
  Xvfb -displayfd 4 -screen 0 "${1:-1024x768}x24" -nolisten tcp -noreset 4>"$scratch/display" 2>"$scratch/xvfb.log" &
  pids+=($!)
  wait_for 10 test -s "$scratch/display" || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$scratch/display")"
}

# A window manager on the screen (openbox, with the distribution's settings), so that windows are
# framed and placed as on a desktop. Call after e2e_start_screen; skips (77) without openbox.
e2e_start_window_manager() {
  e2e_require openbox xprop
  openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
  pids+=($!)
  wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
  wait_for 10 wm_running || fail "openbox did not start"
}

# The accessibility bus on the session bus, Qt's bridge to it always on, and a watcher that keeps
# what the user sees of Quillet into a file when asked (see screen.py), which screen_text prints. Skips (77)
# without AT-SPI or its Python binding.
e2e_start_accessibility() {
  local launcher=/usr/libexec/at-spi-bus-launcher
  if [ ! -x "$launcher" ] || ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
    echo "SKIP: AT-SPI (at-spi2-core, python3-pyatspi) is not installed"
    exit 77
  fi
  "$launcher" --launch-immediately >"$scratch/atspi.log" 2>&1 &
  pids+=($!)
  a11y_bus_up() {
    dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1
  }
  wait_for 10 a11y_bus_up || fail "the accessibility bus did not start"
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/screen.py" Quillet "$scratch/screen.txt" \
    2>"$scratch/screen.log" &
  pids+=($!)
  screen_text >/dev/null || fail "the accessibility watcher did not start"
}

# What Quillet shows now, through the accessibility tree.
screen_text() {
  touch "$scratch/screen.txt.wanted"
  written() { [ ! -e "$scratch/screen.txt.wanted" ]; }
  wait_for 10 written && cat "$scratch/screen.txt"
}

# Whether assistive technology keeps the description given for an element: "role | name |
# description", an extended regular expression anchored at both ends.
screen_describes() {
  screen_text >/dev/null || return 1
  grep -E -- "^($1)\$" "$scratch/screen.txt.descriptions" >/dev/null
}

# The element that holds the keyboard focus, as "role | name"; empty when none does.
screen_focus() {
  screen_text >/dev/null && cat "$scratch/screen.txt.focus"
}

# Where an element is on the screen, as "x y width height": the first whose "role | name" matches
# the extended regular expression (anchored at both ends); fails when none does.
screen_place() {
  screen_text >/dev/null || return 1
  local found
  found=$(pattern="^($1)\$" awk -F ' [|] ' '$1 " | " $2 ~ ENVIRON["pattern"] { print $3; exit }' \
    "$scratch/screen.txt.places")
  [ -n "$found" ] && echo "$found"
}

# Waits up to 10 seconds for an element to show and prints where it is (see screen_place).
expect_place() {
  local found
  wait_for 10 screen_place "$1" >/dev/null || {
    echo "--- what the accessibility tree places"
    cat "$scratch/screen.txt.places" || true
    fail "not placed on screen: $1"
  }
  screen_place "$1"
}

# Clicks the middle of an element (see screen_place).
click_place() {
  local where x y width height
  where=$(expect_place "$1") || fail "not placed on screen: $1"
  read -r x y width height <<<"$where"
  xdotool mousemove $((x + width / 2)) $((y + height / 2)) click "${2:-1}"
}

# Whether a line of the accessibility tree matches the extended regular expression.
screen_shows() {
  # grep reads it all: stopping at the first match would cut a long tree's pipe, and pipefail
  # would count that as no match.
  screen_text | grep -E -- "$1" >/dev/null
}

# Waits up to 10 seconds for the pattern to show in the accessibility tree.
expect_screen() {
  wait_for 10 screen_shows "$1" || {
    echo "--- the accessibility tree"
    screen_text || true
    fail "not on screen: $1"
  }
}

# Waits up to 10 seconds for the pattern to leave the accessibility tree.
expect_screen_gone() {
  screen_lacks() { ! screen_shows "$1"; }
  wait_for 10 screen_lacks "$1" || fail "still on screen: $1"
}

# Closes the notifications on screen and prints the latest one as "title | body", line breaks
# written as \n (dunst keeps closed notifications in its history).
last_notification() {
  dunstctl close-all
  dunstctl history | /usr/bin/python3 -c '
import json, sys
latest = json.load(sys.stdin)["data"][0][0]
print(latest["summary"]["data"] + " | " + latest["body"]["data"].replace("\n", "\\n"))'
}

# Fails unless the latest notification reads "title | body" as given; with "starts" as the second
# argument, unless it starts so.
expect_notification() {
  local got
  got=$(last_notification)
  if [ "${2:-}" = starts ]; then
    [[ "$got" == "$1"* ]] || fail "the notification read \"$got\", not \"$1...\""
  else
    [ "$got" = "$1" ] || fail "the notification read \"$got\", not \"$1\""
  fi
}
