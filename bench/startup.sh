#!/usr/bin/env bash
# Measures how long Quillet takes from exec until its flame is docked in a tray (wall time, and
# the CPU time the program used until then), and its resident memory once idle, with an empty
# library and with a seeded one, run by run in turn. On a busy machine the CPU time is the
# steadier figure; the machine's load is printed with the results.
# It runs its own X screen (Xvfb), tray (trayer) and session bus, and never touches yours.
# Usage: bench/startup.sh [path/to/quillet] [runs] [sayings in the seeded library]
set -euo pipefail
program=$(realpath "${1:-$(dirname "$0")/../build/src/app/quillet}")
runs="${2:-5}"
count="${3:-20000}"
source "$(dirname "$0")/../tests/private_folders.sh"
source "$(dirname "$0")/../tests/children.sh"

for tool in Xvfb trayer xdotool xwininfo dbus-daemon awk; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done

scratch=$(mktemp -d)
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do stop_child "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# A library of the given size, in the layout Quillet writes.
awk -v n="$count" 'BEGIN {
  printf "["
  for (i = 0; i < n; i++) {
    printf "%s\n  {\n    \"addedAt\" : \"2024-03-01T08:00:00Z\",\n    \"credit\" : \"Someone Wise %d\",\n", (i ? "," : ""), i % 97
    printf "    \"id\" : \"%08X-8C55-4E3A-9A57-2D4E7C1B9F10\",\n    \"isResting\" : false,\n", i
    printf "    \"link\" : \"https:\\/\\/example.org\\/sayings\\/%d\",\n    \"modifiedAt\" : \"2024-03-01T08:00:00Z\",\n", i
    printf "    \"note\" : \"Heard it first at school.\",\n    \"rating\" : %d,\n", i % 6
    printf "    \"text\" : \"Saying number %d: what we learn with pleasure we never forget, and what we learn in a hurry we keep for a day.\",\n", i
    printf "    \"themes\" : [\n      \"Calm\",\n      \"Learning\"\n    ],\n    \"timesShown\" : 0,\n    \"work\" : \"A Book of Days\"\n  }"
  }
  printf "\n]\n"
}' >"$scratch/sayings.json"

write_bus_config "$scratch/bus.conf" "unix:path=$scratch/bus"
dbus-daemon --config-file="$scratch/bus.conf" --nofork --nopidfile 2>/dev/null &
pids+=($!)
Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp -noreset 4>"$scratch/display" 2>/dev/null &
pids+=($!)
until [ -S "$scratch/bus" ] && [ -s "$scratch/display" ]; do sleep 0.05; done
export DBUS_SESSION_BUS_ADDRESS="unix:path=$scratch/bus" DISPLAY=":$(head -n1 "$scratch/display")"
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
trayer --edge top --align right --widthtype request --height 28 --SetDockType true >/dev/null 2>&1 &
pids+=($!)
sleep 1

# The flame: a visible window of the program no larger than 48 pixels.
docked() {
  local w
  for w in $(xdotool search --onlyvisible --class quillet 2>/dev/null); do
    xwininfo -id "$w" 2>/dev/null | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { exit !(w && w <= 48 && h <= 48) }' \
      && return 0
  done
  return 1
}

ticks=$(getconf CLK_TCK)

# One launch: milliseconds until docked, CPU milliseconds used until then, and resident
# megabytes two seconds later.
measure() {
  local library=$1 home
  home=$(mktemp -d "$scratch/home.XXXX")
  export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
         XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/runtime"
  mkdir -p "$XDG_DATA_HOME/Quillet" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  [ -n "$library" ] && cp "$library" "$XDG_DATA_HOME/Quillet/sayings.json"
  local start end pid rss
  start=$(date +%s%N)
  "$program" -open none >/dev/null 2>&1 &
  pid=$!
  until docked; do
    child_running "$pid" || { echo "Quillet ended before its flame was docked" >&2; exit 1; }
    sleep 0.005
  done
  end=$(date +%s%N)
  cpu=$(awk -v ticks="$ticks" '{ print int(($14 + $15) * 1000 / ticks) }' "/proc/$pid/stat")
  sleep 2
  rss=$(awk '/VmRSS/ { print $2 }' "/proc/$pid/status")
  stop_child "$pid"
  wait "$pid" 2>/dev/null || true
  while docked; do sleep 0.05; done
  echo "$(((end - start) / 1000000)) $cpu $((rss / 1024))"
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
echo "run  empty: docked (ms)  CPU (ms)  memory (MB)  |  $count sayings: docked (ms)  CPU (ms)  memory (MB)"
for i in $(seq 1 "$runs"); do
  read -r empty_ms empty_cpu empty_mb < <(measure "")
  read -r full_ms full_cpu full_mb < <(measure "$scratch/sayings.json")
  printf '%3d  %18s  %8s  %11s  |  %*s  %8s  %11s\n' "$i" "$empty_ms" "$empty_cpu" "$empty_mb" $((${#count} + 22)) \
    "$full_ms" "$full_cpu" "$full_mb"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
