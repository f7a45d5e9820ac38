#!/usr/bin/env bash
# Catching a saying with the real program on a private X screen and session bus: the add
# shortcut opens the quick-add form from anywhere, a typed saying kept with Return is stored and
# becomes the current one of an empty list, and a second launch with --add hands its text over
# into the form, split into text and credit. Screenshots go into the folder given.
#
# usage: add_e2e.sh QUILLET SCREENSHOT_DIR
# Exits 77 (skipped) when a tool it needs is missing.
set -euo pipefail

program=$1
shots=$2

source "$(dirname "$0")/session.sh"
e2e_require Xvfb xdotool dbus-daemon dbus-send import

e2e_begin "$shots" add-e2e

fail() {
  echo "FAIL: $*"
  shot failure || true
  echo "--- sayings"; cat "$sayings" 2>/dev/null || true; ls -R "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" || true
  echo "--- quillet's output"
  cat "$scratch/quillet.log" || true
  exit 1
}

# --- A session bus that starts nothing by itself, and a screen.
e2e_start_bus
e2e_start_accessibility

e2e_start_screen

# --- The program, on an empty list of its own profile.
profile="add$$"
sayings="$XDG_DATA_HOME/Quillet-$profile/sayings.json"
defaults="$XDG_CONFIG_HOME/quillet/studio.velmora.quillet.$profile.json"
service="studio.velmora.quillet.p$(printf '%s' "$profile" | od -An -tx1 | tr -d ' \n')"

runs() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$service" 2>/dev/null | grep -q 'boolean true'
}

"$program" -profile "$profile" >"$scratch/quillet.log" 2>&1 &
quillet=$!
pids+=($quillet)
wait_for 10 runs || fail "quillet did not take its bus name"
grep -q "The add shortcut is taken" "$scratch/quillet.log" && fail "the add shortcut was not registered"

# The first launch shows the popover on the today page after a moment; Escape closes it.
expect_screen "label \| TODAY'S SAYING$"
xdotool key Escape
expect_screen_gone "label \| TODAY'S SAYING$"

# --- Super+Shift+K from anywhere: the form, a typed saying, Return.
xdotool key super+shift+k
expect_screen "label \| ADD A SAYING$"
xdotool type --delay 20 "Well begun is half done."
expect_screen "text \| The saying \| text Well begun is half done\.$"
shot shortcut-form
xdotool key Return

has_saying() { test -f "$sayings" && grep -Eq '"text" *: *"Well begun is half done\."' "$sayings"; }
wait_for 5 has_saying || fail "the typed saying was not stored"
id=$(sed -n 's/.*"id" *: *"\([0-9A-Fa-f-]*\)".*/\1/p' "$sayings" | head -n1)
[ -n "$id" ] || fail "the stored saying has no id"
is_current() { test -f "$defaults" && grep -qi "$id" "$defaults"; }
wait_for 5 is_current || fail "the first saying did not become the current one"
shot kept

# --- A second launch hands its text over to the running copy and ends.
"$program" -profile "$profile" --add "Know thyself - Socrates" >>"$scratch/quillet.log" 2>&1 ||
  fail "the second launch did not hand its text over"
expect_screen "text \| The saying \| text Know thyself$"
expect_screen "\| Credit \| text Socrates$"
shot handed-over
xdotool key Return
has_credit() { grep -Eq '"text" *: *"Know thyself"' "$sayings" && grep -Eq '"credit" *: *"Socrates"' "$sayings"; }
wait_for 5 has_credit || fail "the handed-over saying was not kept with its credit"

child_running "$quillet" || fail "quillet ended"
echo "PASS"
