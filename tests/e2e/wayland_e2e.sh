#!/usr/bin/env bash
# Quillet in a Wayland session: a headless weston with XWayland, a tray (trayer, an X11 client),
# and a session bus without a desktop portal. The program runs its windows through XWayland, so
# its popover sits under the flame; the add shortcut is not bound, the log says why, and the add
# form names no shortcut. Screenshots (weston's own) go into the folder given.
#
# usage: wayland_e2e.sh QUILLET SCREENSHOT_DIR
# Exits 77 (skipped) when a tool it needs is missing.
set -euo pipefail

program=$1
shots=$2

source "$(dirname "$0")/session.sh"
e2e_require weston Xwayland weston-screenshooter trayer xdotool xwininfo dbus-daemon

e2e_begin "$shots" wayland

fail() {
  echo "FAIL: $*"
  echo "--- weston's output"
  cat "$scratch/weston.log" || true
  echo "--- quillet's output"
  cat "$scratch/quillet.log" || true
  exit 1
}

e2e_start_bus

# --- The compositor: headless, drawn in memory so it can be photographed, with XWayland, and
# without weston's own panel.
cat >"$scratch/weston.ini" <<'INI'
[core]
idle-time=0
[shell]
panel-position=none
background-color=0xff3a3f4b
INI
socket="quillet-e2e-$$"
weston --config="$scratch/weston.ini" --backend=headless-backend.so --use-pixman --xwayland --debug \
  --socket="$socket" --width=1024 --height=768 >"$scratch/weston.log" 2>&1 &
pids+=($!)
listening() { grep -q 'xserver listening on display :' "$scratch/weston.log"; }
if ! wait_for 20 listening; then
  if grep -qi 'failed to load\|fatal\|no backend' "$scratch/weston.log"; then
    echo "SKIP: weston's headless back end does not run here"
    cat "$scratch/weston.log"
    exit 77
  fi
  fail "weston did not start XWayland"
fi
export WAYLAND_DISPLAY="$socket"
DISPLAY=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$scratch/weston.log" | head -n1)
export DISPLAY
# The program chooses its windows' platform itself.
unset QT_QPA_PLATFORM
export XDG_SESSION_TYPE=wayland

shot() {
  (cd "$scratch" && rm -f wayland-screenshot-*.png && weston-screenshooter) || fail "weston-screenshooter failed"
  mv "$scratch"/wayland-screenshot-*.png "$shots/$shot_prefix-$1.png"
}

trayer --edge top --align center --widthtype request --height 28 --SetDockType true \
  --transparent true --alpha 0 --tint 0x2b2b2e >"$scratch/trayer.log" 2>&1 &
pids+=($!)

# Visible X windows of the program: "id x y width height override" a line.
quillet_windows() {
  local w
  for w in $(xdotool search --onlyvisible --class quillet 2>/dev/null); do
    local info
    info=$(xwininfo -id "$w" 2>/dev/null) || continue
    echo "$w $(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info") $(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")" \
      "$(sed -n 's/.*Width: *//p' <<<"$info") $(sed -n 's/.*Height: *//p' <<<"$info")" \
      "$(sed -n 's/.*Override Redirect State: *//p' <<<"$info")"
  done
}
flame_shown() { quillet_windows | awk '$4 <= 48 && $5 <= 48 { found = 1 } END { exit !found }'; }
popup_shown() { quillet_windows | awk '$4 > 48 && $6 == "yes" { found = 1 } END { exit !found }'; }

profile="wayland$$"
"$program" -profile "$profile" -open add >"$scratch/quillet.log" 2>&1 &
pids+=($!)

# Its windows are X windows: the flame went into the X11 tray.
wait_for 20 flame_shown || fail "the flame did not appear in the tray on XWayland"
echo "ok: the program's windows run on XWayland, its flame in the tray"

wait_for 10 popup_shown || fail "the popover did not open"
sleep 0.5
read -r _ fx fy fw fh _ < <(quillet_windows | awk '$4 <= 48 && $5 <= 48' | head -n1)
read -r _ px py pw _ _ < <(quillet_windows | awk '$4 > 48 && $6 == "yes"' | head -n1)
# Just below the flame and across it (weston places the tray itself, and a tray that moves after
# the flame went in leaves the flame's reported place a little behind).
flame_middle=$((fx + fw / 2))
if [ "$flame_middle" -lt "$px" ] || [ "$flame_middle" -gt $((px + pw)) ] ||
  [ "$py" -lt $((fy + fh)) ] || [ "$py" -gt $((fy + fh + 8)) ]; then
  fail "the popover at $px,$py (width $pw) is not under the flame at $fx,$fy ($fw x $fh)"
fi
echo "ok: the popover sits under the flame"
shot 1-add-form

# No portal on this bus: the shortcut is not bound and the log says why.
grep -q 'The add shortcut was not registered: no desktop portal answers on the session bus.' "$scratch/quillet.log" ||
  fail "the log does not say why the add shortcut is missing"
echo "ok: the log says why there is no add shortcut"
