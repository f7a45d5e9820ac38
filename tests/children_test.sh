#!/usr/bin/env bash
# The test scripts stop their own background processes only: a process id remembered from a
# child that has ended may by now belong to another program, which must live on.
set -euo pipefail
source "$(dirname "$0")/children.sh"

fail() {
  echo "FAIL: $*"
  exit 1
}

# Another program's process: started by a shell that is gone, so it is no child of ours.
others=$(setsid bash -c 'sleep 60 >/dev/null 2>&1 & echo $!')
trap 'kill "$others" 2>/dev/null || true' EXIT
! child_running "$others" || fail "another program's process counted as a child"
! stop_child "$others" 2>/dev/null || fail "stopping another program's process reported success"
kill -0 "$others" || fail "another program's process was stopped"

# A child of ours: stopped while it runs, and reported ended once it has ended.
sleep 60 &
child=$!
child_running "$child" || fail "a running child did not count as running"
stop_child "$child" || fail "a running child could not be stopped"
wait "$child" || true
! child_running "$child" || fail "an ended child counted as running"
! stop_child "$child" 2>/dev/null || fail "stopping an ended child reported success"

# The same from a subshell, as a function run in a process substitution does.
read -r seen < <(sleep 60 & if child_running $!; then echo yes; else echo no; fi; kill $!)
[ "$seen" = yes ] || fail "a subshell's own child did not count as running"
echo PASS
