#!/usr/bin/env bash
# What a new user met in the tray application, on a private 1280x800 screen with a tray (trayer)
# and a notification server (dunst): a very long saying keeps the popover within the screen, a
# notification answered with "Show me this more" leaves dunst's screen, and `--add` on a cold
# start places the add form under the tray as `-open add` does. Screenshots go into the folder
# given.
#
# usage: new_user_e2e.sh QUILLET SOURCE_DIR SCREENSHOT_DIR
# Exits 77 (skipped) when a tool it needs is missing.
set -euo pipefail

program=$1
source_dir=$2
shots=$3

source "$(dirname "$0")/session.sh"
e2e_require Xvfb trayer xdotool xwininfo dunst dunstctl dbus-daemon import

e2e_begin "$shots" new-user

fail() {
  echo "FAIL: $*"
  shot failure || true
  echo "--- quillet's output"
  cat "$scratch/quillet.log" || true
  echo "--- dunst's output"
  cat "$scratch/dunst.log" || true
  exit 1
}

screen_height=800
e2e_start_bus
e2e_start_accessibility
e2e_start_screen "1280x$screen_height"

trayer --edge top --align right --widthtype request --height 28 --SetDockType true \
  --transparent true --alpha 0 --tint 0x2b2b2e >"$scratch/trayer.log" 2>&1 &
pids+=($!)

# dunst's context menu runs "dmenu" with one line per action; this one answers "Show me this more".
cat >"$scratch/choose-more" <<'SH'
#!/bin/sh
grep -m1 'Show me this more'
SH
chmod +x "$scratch/choose-more"
sed "s|^\[global\]|[global]\n    dmenu = $scratch/choose-more|" "$source_dir/resources/test/dunstrc" >"$scratch/dunstrc"
dunst -config "$scratch/dunstrc" >"$scratch/dunst.log" 2>&1 &
pids+=($!)
wait_for 10 dunstctl is-paused >/dev/null 2>&1 || fail "dunst did not start"

# --- One very long saying of the user's own: about 3,400 characters.
profile="new$$"
folder="$XDG_DATA_HOME/Quillet-$profile"
mkdir -p "$folder"
long=""
while [ "${#long}" -lt 3400 ]; do
  long="${long}The longest journey begins with a single step, and then with another one. "
done
cat >"$folder/sayings.json" <<JSON
[{"addedAt": "2024-03-01T08:00:00Z", "id": "0B9E1A77-5C2D-4F0B-8E61-3A4D2C1B0F99", "text": "$long"}]
JSON

# Visible windows of the program, one "id x y width height override" a line.
quillet_windows() {
  local w
  for w in $(xdotool search --onlyvisible --class quillet 2>/dev/null); do
    local info
    info=$(xwininfo -id "$w" 2>/dev/null) || continue
    echo "$w $(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")" \
      "$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")" \
      "$(sed -n 's/.*Width: *//p' <<<"$info")" "$(sed -n 's/.*Height: *//p' <<<"$info")" \
      "$(sed -n 's/.*Override Redirect State: *//p' <<<"$info")"
  done
}
flame_shown() { quillet_windows | awk '$4 <= 48 && $5 <= 48 { found = 1 } END { exit !found }'; }
popup_shown() { quillet_windows | awk '$4 > 48 && $6 == "yes" { found = 1 } END { exit !found }'; }
popup_gone() { ! popup_shown; }
# "x y width height" of the popover.
popup_frame() { quillet_windows | awk '$4 > 48 && $6 == "yes" { print $2, $3, $4, $5; exit }'; }
displayed() { [ "$(dunstctl count displayed 2>/dev/null || echo 0)" -ge 1 ] 2>/dev/null; }
not_displayed() { ! displayed; }

start() {
  "$program" -profile "$profile" "$@" >>"$scratch/quillet.log" 2>&1 &
  quillet=$!
  pids+=("$quillet")
  wait_for 15 flame_shown || fail "the flame did not appear in the tray"
}
stop() {
  stop_child "$quillet"
  wait "$quillet" 2>/dev/null || true
  wait_for 5 popup_gone || fail "the popover outlived the program"
}

# --- The first launch shows the long saying: the popover stays within the 800-pixel screen.
start
wait_for 10 popup_shown || fail "the first-launch popover did not open"
expect_screen "text \| The longest journey begins with a single step, and then with another one\. The longest"
read -r x y width height <<<"$(popup_frame)"
shot long-saying
[ "$y" -ge 0 ] && [ $((y + height)) -le "$screen_height" ] ||
  fail "the popover ($width x $height at $x,$y) does not fit the $screen_height-pixel screen"
echo "ok: the popover with a long saying fits the screen ($width x $height at $x,$y)"
xdotool key Escape
wait_for 5 popup_gone || fail "Escape did not close the popover"

# --- A notification answered with "Show me this more" rates the saying and leaves the screen.
timeout "$(e2e_seconds 20)" "$program" -profile "$profile" -open notification >>"$scratch/quillet.log" 2>&1 ||
  fail "a second launch with -open notification failed"
wait_for 10 displayed || fail "no notification was shown"
shot notification
dunstctl context
rated() { grep -Eq '"rating" *: *[1-5]' "$folder/sayings.json"; }
wait_for 10 rated || fail "the answer did not rate the saying"
wait_for 10 not_displayed || fail "the answered notification stayed on screen"
expect_notification "Today's saying | The longest journey begins with a single step, and then with another one. The longest" starts
shot answered
echo "ok: the answered notification went from dunst's screen"
stop

# --- --add on a cold start places the form where -open add does: under the flame.
start -open add
wait_for 10 popup_shown || fail "-open add did not show the popover"
expect_screen "label \| ADD A SAYING$"
opened=$(popup_frame)
shot open-add
stop

start --add "Know thyself - Socrates"
wait_for 10 popup_shown || fail "--add did not show the popover"
expect_screen "text \| The saying \| text Know thyself$"
expect_screen "\| Credit \| text Socrates$"
added=$(popup_frame)
shot cold-add
[ "$added" = "$opened" ] || fail "--add placed the form at $added, -open add at $opened"
read -r x y width height <<<"$added"
[ "$y" -le 60 ] && [ "$x" -ge 640 ] || fail "the form ($added) is not under the tray at the top right"
echo "ok: --add on a cold start placed the form under the tray ($added)"
stop
echo "PASS"
