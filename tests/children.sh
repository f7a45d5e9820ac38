# Stopping a script's own background processes, and only those. Once a child has ended and been
# reaped, its process id goes back to the system, which on a busy machine hands it to another
# program within seconds: a plain `kill` of a remembered id can then end somebody else's process,
# such as the X server of a test running alongside. Sourced by the end-to-end scripts' session.sh
# and the benchmark scripts.

# Whether the process id given is a child of this shell (the script, or the subshell it runs in)
# that has not ended.
child_running() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  # After the command's name in parentheses: the state, then the parent's process id.
  set -- ${stat##*) }
  [ "$1" != Z ] && [ "$2" = "$BASHPID" ]
}

# Asks the child given to end (SIGTERM); fails, saying so, when it is no longer running.
stop_child() {
  if ! child_running "$1"; then
    echo "process $1 had already ended" >&2
    return 1
  fi
  kill "$1"
}
