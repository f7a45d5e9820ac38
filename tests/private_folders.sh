# What every private test session sets up the same way: its own home and XDG folders, and a
# session bus that starts no services by itself. Sourced by private_session.sh, the end-to-end
# scripts' session.sh and bench/startup.sh.

# Points HOME and the XDG folders into the folder given and makes them.
use_private_folders() {
  local root=$1
  export HOME="$root/home"
  export XDG_CONFIG_HOME="$root/config" XDG_DATA_HOME="$root/data" XDG_CACHE_HOME="$root/cache"
  export XDG_STATE_HOME="$root/state" XDG_RUNTIME_DIR="$root/runtime"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
}

# Writes a session bus configuration that listens at the address given (a D-Bus address such as
# unix:path=FILE) and lets every client own names and watch all messages.
write_bus_config() {
  cat >"$1" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>$2</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
}
