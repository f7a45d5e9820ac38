#!/usr/bin/env bash
# Measures how long Quillet takes from exec to a running event loop (its launch sequence writes
# the widget snapshot from the first turn of the loop), and its resident memory once idle.
# Usage: bench/startup.sh [path/to/quillet] [runs]
set -euo pipefail
program="${1:-$(dirname "$0")/../build/src/app/quillet}"
runs="${2:-5}"

measure() {
  local private
  private=$(mktemp -d)
  export HOME="$private/home" XDG_DATA_HOME="$private/data" XDG_CONFIG_HOME="$private/config" \
         XDG_CACHE_HOME="$private/cache" XDG_RUNTIME_DIR="$private/runtime" QT_QPA_PLATFORM=offscreen
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  local snapshot="$XDG_DATA_HOME/group.studio.velmora.quillet/widget.json"
  local start end pid
  start=$(date +%s%N)
  "$program" -open none >/dev/null 2>&1 &
  pid=$!
  until [ -e "$snapshot" ]; do sleep 0.002; done
  end=$(date +%s%N)
  sleep 2
  local rss
  rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
  kill "$pid"; wait "$pid" 2>/dev/null || true
  rm -rf "$private"
  echo "$(( (end - start) / 1000000 )) $(( rss / 1024 ))"
}

export -f measure
export program
echo "run  start-up (ms)  idle resident memory (MB)"
for i in $(seq 1 "$runs"); do
  read -r ms mb < <(dbus-run-session -- bash -c "measure" 2>/dev/null)
  printf '%3d  %13s  %25s\n' "$i" "$ms" "$mb"
done
