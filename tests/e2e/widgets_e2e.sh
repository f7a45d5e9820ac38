#!/usr/bin/env bash
# The desktop widgets end to end on a private X screen and session bus: the host shows the
# notice while there is no saying, the program writes its widget snapshot and both widgets show
# the saying, a later launch delivers a long verse and the widgets change, a click on a widget
# opens Quillet's popover, a widget dragged elsewhere opens nothing and comes back there after a
# restart, and the widgets of two profiles run side by side, each keeping its own places.
# Screenshots go into the folder given, for people to look at.
#
# usage: widgets_e2e.sh QUILLET QUILLET_WIDGETS SCREENSHOT_DIR
# Exits 77 (skipped) when a tool it needs is missing.
set -euo pipefail

program=$1
host=$2
shots=$3

source "$(dirname "$0")/session.sh"
e2e_require Xvfb dbus-daemon xdotool xwininfo xprop import compare python3
e2e_begin "$shots" widgets-e2e

fail() {
  echo "FAIL: $*"
  shot failure || true
  echo "--- places"; cat "$XDG_CONFIG_HOME/quillet/widgets.json" 2>/dev/null || true
  echo "--- quillet-widgets' output"
  cat "$scratch/host.log" || true
  echo "--- quillet's output"
  cat "$scratch/quillet.log" || true
  exit 1
}

e2e_start_bus
e2e_start_screen

# Visible windows of a program by its class, one "id x y width height override" a line.
windows_of() {
  local w
  for w in $(xdotool search --onlyvisible --class "^$1\$" 2>/dev/null); do
    local info
    info=$(xwininfo -id "$w" 2>/dev/null) || continue
    echo "$w $(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info") $(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")" \
      "$(sed -n 's/.*Width: *//p' <<<"$info") $(sed -n 's/.*Height: *//p' <<<"$info")" \
      "$(sed -n 's/.*Override Redirect State: *//p' <<<"$info")"
  done
}
widget() {  # small|medium: "id x y width height"
  local width=170
  [ "$1" = medium ] && width=364
  windows_of quillet-widgets | awk -v w="$width" '$4 == w && $5 == 170 { print; exit }'
}
both_widgets() { [ -n "$(widget small)" ] && [ -n "$(widget medium)" ]; }
# The widget of the host with the process id given: "id x y width height".
widget_of() {  # pid small|medium
  local line
  while read -r line; do
    [ "$(xprop -id "${line%% *}" _NET_WM_PID 2>/dev/null | sed 's/.*= *//')" = "$1" ] && { echo "$line"; return 0; }
  done < <(windows_of quillet-widgets | awk -v w="$([ "$2" = medium ] && echo 364 || echo 170)" '$4 == w && $5 == 170')
  return 1
}
# Drags with the mouse from the point given, 300 pixels right and 250 down.
drag() {  # x y
  xdotool mousemove "$1" "$2" mousedown 1
  for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove $(($1 + step * 30)) $(($2 + step * 25))
    sleep 0.05
  done
  xdotool mouseup 1
}
# Saves one widget's window as a picture.
picture() {
  local id
  id=$(widget "$1" | cut -d' ' -f1)
  [ -n "$id" ] || return 1
  import -display "$DISPLAY" -window "$id" "$2"
}
# The widgets' corner of the screen, for people to look at.
widgets_shot() {
  import -display "$DISPLAY" -window root -crop 440x420+0+0 "$shots/widgets-e2e-$1.png"
}
# True once the widget's picture differs from the one saved before.
changed() {
  picture "$1" "$scratch/now-$1.png" || return 1
  ! compare -metric AE "$2" "$scratch/now-$1.png" null: 2>/dev/null
}
popover_shown() {
  windows_of quillet | awk '$4 > 48 && $6 == "yes" { found = 1 } END { exit !found }'
}

start_host() {
  "$host" "$@" >>"$scratch/host.log" 2>&1 &
  host_pid=$!
  pids+=("$host_pid")
  wait_for 15 both_widgets || fail "the widgets did not appear"
  sleep 0.5
}
start_quillet() {
  "$program" "$@" >>"$scratch/quillet.log" 2>&1 &
  quillet_pid=$!
  pids+=("$quillet_pid")
}
stop() {
  stop_child "$1"
  wait "$1" 2>/dev/null || true
}

# --- No saying yet: both widgets show the notice.
start_host
for family in small medium; do
  picture "$family" "$scratch/empty-$family.png" || fail "no $family widget to picture"
done
widgets_shot 1-no-saying
echo "ok: the widgets show the notice while there is no saying"

# Both ask the window manager to keep them below other windows, out of the task bar and the
# pager, and on every workspace.
for family in small medium; do
  states=$(xprop -id "$(widget "$family" | cut -d' ' -f1)" _NET_WM_STATE)
  for state in BELOW SKIP_TASKBAR SKIP_PAGER STICKY; do
    grep -q "_NET_WM_STATE_$state" <<<"$states" || fail "the $family widget does not ask for $state: $states"
  done
done
echo "ok: the widgets ask to stay on the desktop"

# --- Quillet starts with one saying of the user's own: it writes the snapshot and asks the
# widgets to reload.
mkdir -p "$XDG_DATA_HOME/Quillet"
cat >"$XDG_DATA_HOME/Quillet/sayings.json" <<'JSON'
[
  {
    "addedAt": "2024-03-01T08:00:00Z",
    "credit": "Benjamin Franklin",
    "id": "0D3A4E59-5F0B-4C55-9F47-6F5B0C2A7E11",
    "text": "Well done is better than well said."
  }
]
JSON
start_quillet
for family in small medium; do
  wait_for 15 changed "$family" "$scratch/empty-$family.png" || fail "the $family widget did not show the saying"
done
test -s "$XDG_DATA_HOME/group.studio.velmora.quillet/widget.json" || fail "no widget snapshot was written"
sleep 1  # the first-launch popover opens at the other side of the screen
widgets_shot 2-short-quote
for family in small medium; do picture "$family" "$scratch/quote-$family.png"; done
echo "ok: the widgets show the saying Quillet wrote"

# --- A later day: a long verse joins the list and the last delivery was two days ago, so the
# next launch delivers the verse (a rhythm of every day of the week, so that this holds on any
# day); the widgets follow without being restarted.
stop "$quillet_pid"
python3 - "$XDG_DATA_HOME/Quillet/sayings.json" "$XDG_CONFIG_HOME/quillet/studio.velmora.quillet.json" <<'PY'
import base64, json, sys, time
sayings_path, defaults_path = sys.argv[1], sys.argv[2]
with open(sayings_path) as f:
    sayings = json.load(f)
sayings.append({
    "addedAt": "2024-03-02T08:00:00Z", "credit": "William Blake", "kind": "verse", "work": "The Tyger",
    "id": "7B1C2D3E-4F50-4A61-8B72-9C83D4E5F601",
    "text": "Tyger Tyger, burning bright,\nIn the forests of the night;\nWhat immortal hand or eye,\n"
            "Could frame thy fearful symmetry?\r\n\r\nIn what distant deeps or skies.\u2028"
            "Burnt the fire of thine eyes?\u2029On what wings dare he aspire?\rWhat the hand, dare seize the fire?"})
with open(sayings_path, "w") as f:
    json.dump(sayings, f)
with open(defaults_path) as f:
    defaults = json.load(f)
defaults["lastDeliveryAt"] = {"type": "double", "value": time.time() - 2 * 86400}
every_day = {"arrival": "firstOfDay", "delivery": "notification", "frequency": "onceADay", "hour": 8,
             "minute": 30, "waitUntilAtMac": True, "weekdays": [1, 2, 3, 4, 5, 6, 7]}
defaults["schedule"] = {"type": "data",
                        "value": base64.b64encode(json.dumps(every_day).encode()).decode()}
with open(defaults_path, "w") as f:
    json.dump(defaults, f)
PY
start_quillet
for family in small medium; do
  wait_for 15 changed "$family" "$scratch/quote-$family.png" || fail "the $family widget did not change to the delivered saying"
done
grep -q 'Tyger' "$XDG_DATA_HOME/group.studio.velmora.quillet/widget.json" || fail "the snapshot does not hold the verse"
sleep 0.5
widgets_shot 3-long-verse
for family in small medium; do picture "$family" "$scratch/verse-$family.png"; done
echo "ok: a delivered saying reached the widgets"

# --- A click on a widget opens Quillet's popover on today's saying.
read -r _ x y _ < <(widget small)
xdotool mousemove $((x + 85)) $((y + 120)) click 1
wait_for 10 popover_shown || fail "a click on the widget did not open the popover"
sleep 0.5
shot 4-popover
xdotool key Escape
popover_gone() { ! popover_shown; }
wait_for 5 popover_gone || fail "Escape did not close the popover"
echo "ok: a click on a widget opened the popover"

# --- The medium widget dragged down and to the right moves, opens nothing, and stays there
# after a restart.
read -r _ x y _ < <(widget medium)
drag $((x + 100)) $((y + 60))
moved_to() { [ "$(widget medium | cut -d' ' -f2,3)" = "$((x + 300)) $((y + 250))" ]; }
wait_for 5 moved_to || fail "the medium widget did not follow the drag: $(widget medium)"
# A click would have reached Quillet by now; a drag is no click.
! wait_for 2 popover_shown || fail "dragging the widget opened the popover"
saved() { grep -Eq "\"x\" *: *$((x + 300))" "$XDG_CONFIG_HOME/quillet/widgets.json" 2>/dev/null; }
wait_for 5 saved || fail "the new place was not saved"
stop "$host_pid"
start_host
moved_to || fail "the medium widget did not come back where it was put: $(widget medium)"
shot 5-moved
echo "ok: a widget comes back where the user put it"

# --- Another profile: its Quillet writes a snapshot of its own, and widgets started with the
# same profile show its saying, not the one of the default profile.
stop "$host_pid"
stop "$quillet_pid"
default_snapshot=$(cat "$XDG_DATA_HOME/group.studio.velmora.quillet/widget.json")
mkdir -p "$XDG_DATA_HOME/Quillet-work"
cat >"$XDG_DATA_HOME/Quillet-work/sayings.json" <<'JSON'
[
  {
    "addedAt": "2024-03-01T08:00:00Z",
    "id": "5E6F7A8B-9C0D-4E1F-8A2B-3C4D5E6F7A8B",
    "text": "Measure twice, cut once."
  }
]
JSON
start_quillet -profile work
profile_snapshot() { grep -q 'Measure twice' "$XDG_DATA_HOME/group.studio.velmora.quillet/widget.work.json" 2>/dev/null; }
wait_for 15 profile_snapshot || fail "the profile's Quillet wrote no snapshot of its own"
[ "$(cat "$XDG_DATA_HOME/group.studio.velmora.quillet/widget.json")" = "$default_snapshot" ] ||
  fail "the profile's Quillet wrote over the default profile's snapshot"
start_host -profile work
# Neither the notice nor the default profile's verse.
shows_work() {
  picture "$1" "$scratch/work-$1.png" || return 1
  ! compare -metric AE "$scratch/verse-$1.png" "$scratch/work-$1.png" null: 2>/dev/null &&
    ! compare -metric AE "$scratch/empty-$1.png" "$scratch/work-$1.png" null: 2>/dev/null
}
for family in small medium; do
  wait_for 10 shows_work "$family" || fail "the $family widget of the profile does not show the profile's saying"
done
widgets_shot 6-profile
echo "ok: widgets started with a profile show that profile's saying"

# --- A second start of the same widgets leaves the running ones alone and ends.
"$host" -profile work >>"$scratch/host.log" 2>&1 &
second=$!
pids+=("$second")
second_ended() { ! kill -0 "$second" 2>/dev/null; }
wait_for 10 second_ended || fail "a second start of the widgets kept running"
wait "$second" || fail "a second start of the widgets ended with a failure"
[ "$(windows_of quillet-widgets | awk '$4 == 170 && $5 == 170' | wc -l)" = 1 ] ||
  fail "a second start drew the widgets again: $(windows_of quillet-widgets)"
kill -0 "$host_pid" || fail "a second start stopped the running widgets"
echo "ok: a second start of the widgets hands over to the running ones"

# --- The default profile's widgets start beside the work profile's: both keep running, and a
# widget of the work profile moved goes into its own places, leaving the default profile's alone.
work_host=$host_pid
# Moved once while it runs alone, then again beside the default profile's widgets.
read -r _ x y _ < <(widget_of "$work_host" medium)
drag $((x + 100)) $((y + 60))
sleep 0.5
"$host" >>"$scratch/host.log" 2>&1 &
default_host=$!
pids+=("$default_host")
default_widgets() { widget_of "$default_host" small >/dev/null && widget_of "$default_host" medium >/dev/null; }
wait_for 15 default_widgets || fail "the default profile's widgets did not start beside the work profile's"
sleep 0.5
default_places=$(cat "$XDG_CONFIG_HOME/quillet/widgets.json")
read -r _ x y _ < <(widget_of "$work_host" medium) || fail "the work profile's medium widget is gone"
drag $((x + 100)) $((y + 60))
work_saved() { grep -Eq "\"x\" *: *$((x + 300))" "$XDG_CONFIG_HOME/quillet/widgets.work.json" 2>/dev/null; }
wait_for 5 work_saved || fail "the work profile's widget was not saved in its own places"
sleep 0.5
[ "$(cat "$XDG_CONFIG_HOME/quillet/widgets.json")" = "$default_places" ] ||
  fail "moving the work profile's widget changed the default profile's places"
kill -0 "$work_host" && kill -0 "$default_host" || fail "the two profiles' widgets did not both keep running"
shot 7-two-profiles
echo "ok: the widgets of two profiles run side by side, each with its own places"
echo "screenshots in $shots"
