#!/bin/sh
# Runs a headless sway (no screen, no input devices, software rendering) for keyboard tests and benchmarks.
# sway refuses to run as root, so as root it runs as the user nobody (setpriv); either way it gets a runtime
# folder of its own. Prints "WAYLAND_DISPLAY=PATH" (the compositor's socket, an absolute path that clients of
# any user can use) once sway accepts clients, then "SWAYSOCK=PATH" (its IPC socket, for swaymsg), then runs
# until its standard input ends or it is terminated, and removes the folder.
#   tests/harness/headless-sway.sh < /dev/null   # or keep stdin open for as long as sway should run
# HEADLESS_SWAY_OUTPUTS=N makes N outputs of 1024x768 side by side (default 1); HEADLESS_SWAY_DEBUG=1 makes sway
# log at debug level into sway.log beside the socket, where tests read what it was asked to do.
# With RIZOVO_SWAY_BAR set, sway runs a swaybar at the top with that text as its "colors { … }" block (e.g.
# "background #000000"), and DBUS_SESSION_BUS_ADDRESS, when set, is passed on: swaybar is then a
# StatusNotifierItem host (watcher and host) on that bus.
set -eu

runtime=$(mktemp -d /tmp/rizovo-sway.XXXXXX)
run_as=""
if [ "$(id -u)" -eq 0 ]; then
  chown nobody:nogroup "$runtime"
  run_as="setpriv --reuid=nobody --regid=nogroup --clear-groups"
fi
chmod 700 "$runtime"
config="$runtime/config"
cat > "$config" <<'CONFIG'
xwayland disable
output HEADLESS-1 resolution 1024x768
output HEADLESS-2 resolution 1024x768
default_border none
focus_on_window_activation focus
CONFIG
if [ -n "${RIZOVO_SWAY_BAR:-}" ]; then
  printf 'bar {\n  position top\n  colors {\n    %s\n  }\n}\n' "$RIZOVO_SWAY_BAR" >> "$config"
fi
chmod 644 "$config"

debug=""
if [ "${HEADLESS_SWAY_DEBUG:-0}" = 1 ]; then
  debug="-d"
  chmod 755 "$runtime" # the log is read by the test, which may run as another user than sway
fi

sway_pid=""
cleanup() {
  if [ -n "$sway_pid" ]; then
    kill "$sway_pid" 2>/dev/null || true
    wait "$sway_pid" 2>/dev/null || true
  fi
  rm -rf "$runtime"
}
trap cleanup EXIT
trap 'exit 0' TERM INT HUP

session_bus=""
[ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] && session_bus="DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS"
env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME="$runtime" XDG_RUNTIME_DIR="$runtime" $session_bus \
  WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS="${HEADLESS_SWAY_OUTPUTS:-1}" \
  $run_as sway $debug -c "$config" > "$runtime/sway.log" 2>&1 &
sway_pid=$!

# The sockets appear once sway listens: wayland-N for clients, sway-ipc.UID.PID.sock for swaymsg.
tries=0
socket=""
ipc=""
while [ -z "$socket" ] || [ -z "$ipc" ]; do
  for candidate in "$runtime"/wayland-*; do
    case "$candidate" in *.lock) continue ;; esac
    [ -S "$candidate" ] && socket=$candidate
  done
  for candidate in "$runtime"/sway-ipc.*.sock; do
    [ -S "$candidate" ] && ipc=$candidate
  done
  if [ -z "$socket" ] || [ -z "$ipc" ]; then
    if ! kill -0 "$sway_pid" 2>/dev/null || [ $tries -ge 200 ]; then
      echo "sway did not start:" >&2
      cat "$runtime/sway.log" >&2
      exit 1
    fi
    tries=$((tries + 1))
    sleep 0.05
  fi
done
echo "WAYLAND_DISPLAY=$socket"
echo "SWAYSOCK=$ipc"
cat > /dev/null || true
