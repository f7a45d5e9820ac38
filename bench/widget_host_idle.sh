#!/usr/bin/env bash
# Measures the widget host at rest on a private X screen and session bus: the wake-ups of all
# its threads (context switches) over a quiet minute with the usual snapshot (one saying, no
# planned arrivals), and its resident memory.
# Usage: bench/widget_host_idle.sh [path/to/quillet-widgets] [seconds]
set -euo pipefail
# A session bus of its own, as the host has on a desktop.
if [ -z "${QUILLET_BENCH_BUS:-}" ]; then
  QUILLET_BENCH_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
host="${1:-$(dirname "$0")/../build/bin/quillet-widgets}"
seconds="${2:-60}"
source "$(dirname "$0")/../tests/children.sh"

private=$(mktemp -d)
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do stop_child "${pids[i]}" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$private"
}
trap cleanup EXIT

export HOME="$private/home" XDG_DATA_HOME="$private/data" XDG_CONFIG_HOME="$private/config" \
       XDG_CACHE_HOME="$private/cache" XDG_RUNTIME_DIR="$private/runtime" QT_QPA_PLATFORM=xcb
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" "$XDG_DATA_HOME/group.studio.velmora.quillet" && chmod 700 "$XDG_RUNTIME_DIR"
cat >"$XDG_DATA_HOME/group.studio.velmora.quillet/widget.json" <<'JSON'
{"current":{"credit":"Benjamin Franklin","text":"Well done is better than well said."},"isDaily":true,"upcoming":[]}
JSON

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$private/display" 2>/dev/null &
pids+=($!)
until [ -s "$private/display" ]; do sleep 0.05; done
export DISPLAY=":$(head -n1 "$private/display")"

"$host" >/dev/null 2>&1 &
pid=$!
pids+=("$pid")
sleep 3  # shown and settled

switches() { cat /proc/"$pid"/task/*/status | awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { s += $2 } END { print s }'; }
before=$(switches)
sleep "$seconds"
after=$(switches)
echo "threads:                     $(ls /proc/"$pid"/task | wc -l)"
echo "wake-ups in ${seconds} s at rest:     $((after - before))"
awk '/^(VmRSS|RssAnon|RssFile|RssShmem)/ { printf "%-28s %6.1f MB\n", $1, $2 / 1024 }' /proc/"$pid"/status
