#!/usr/bin/env bash
# The X screen the end-to-end scripts run on takes every program that connects, also while the
# scripts' short-lived tools (xdotool, xwininfo, import) come and go beside it, as they do while a
# script waits for a window.
#
# usage: screen_e2e.sh
# Exits 77 (skipped) when a tool it needs is missing.
set -euo pipefail

source "$(dirname "$0")/session.sh"
e2e_require Xvfb xdotool xdpyinfo
e2e_begin "$(mktemp -d)" screen

fail() {
  echo "FAIL: $*"
  exit 1
}

e2e_start_screen

# Tools that each connect, ask one thing and leave, over and over.
(for ((i = 0; i < 400; i++)); do xdotool getmouselocation >/dev/null 2>&1 || true; done) &
comers=$!
pids+=($comers)

turned_away=0
for ((i = 0; i < 200; i++)); do
  xdpyinfo >/dev/null 2>&1 || turned_away=$((turned_away + 1))
done
wait "$comers" || true
[ "$turned_away" = 0 ] || fail "$turned_away of 200 programs could not connect to the screen"
echo PASS
