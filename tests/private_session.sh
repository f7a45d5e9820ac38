#!/usr/bin/env bash
# Runs one test program in a session of its own: a private home and XDG folders, a session bus of
# its own that starts no services by itself, and no display of the desktop. CTest runs every test
# program through it, so a test run by hand with plain ctest never touches the user's files, bus
# or screen.
#
# usage: private_session.sh PROGRAM [ARGUMENTS...]
set -u
source "$(dirname "${BASH_SOURCE[0]}")/private_folders.sh"
private=$(mktemp -d) || exit 1
trap 'rm -rf "$private"' EXIT
use_private_folders "$private"
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY XDG_SESSION_TYPE SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS

write_bus_config "$private/bus.conf" "unix:dir=$private"
# The bus daemon's one warning (it may not raise its file limit) would only clutter the output.
dbus-run-session --config-file="$private/bus.conf" -- "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
