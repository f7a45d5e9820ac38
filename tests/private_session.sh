#!/usr/bin/env bash
# Runs one test program in a session of its own: a private home and XDG folders, a session bus of
# its own that starts no services by itself, and no display of the desktop. CTest runs every test
# program through it, so a test run by hand with plain ctest never touches the user's files, bus
# or screen.
#
# usage: private_session.sh PROGRAM [ARGUMENTS...]
set -u
private=$(mktemp -d) || exit 1
trap 'rm -rf "$private"' EXIT
export HOME="$private/home"
export XDG_CONFIG_HOME="$private/config" XDG_DATA_HOME="$private/data" XDG_CACHE_HOME="$private/cache"
export XDG_STATE_HOME="$private/state" XDG_RUNTIME_DIR="$private/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY XDG_SESSION_TYPE SESSION_MANAGER DBUS_SESSION_BUS_ADDRESS

cat >"$private/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$private</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
# The bus daemon's one warning (it may not raise its file limit) would only clutter the output.
dbus-run-session --config-file="$private/bus.conf" -- "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
