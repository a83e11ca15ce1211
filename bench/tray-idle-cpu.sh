#!/usr/bin/env bash
# Idle CPU of a tray process with the animated character, on either kind of tray host:
#   bench/tray-idle-cpu.sh [--host xembed|sni] SECONDS COMMAND [ARGS...]
# e.g. bench/tray-idle-cpu.sh --host sni 60 build-rel/tools/rizovo-tray-demo --value 70 menuBar.style=character
#   xembed (the default): Xvfb with the trayer tray (Qt's XEmbed icon, the wide image);
#   sni: a headless sway whose swaybar is the StatusNotifierItem host on a private session bus (our own item,
#        the square icons), the command on Wayland.
# Prints the CPU time used over SECONDS (after a 3-second settle) as a percentage of one core.
set -euo pipefail
host=xembed
if [ "${1:-}" = "--host" ]; then
  host=$2
  shift 2
fi
seconds=$1; shift
here=$(cd "$(dirname "$0")" && pwd)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

case "$host" in
  xembed)
    display=:$((190 + RANDOM % 100))
    export DISPLAY=$display QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled:
    Xvfb "$display" -screen 0 360x48x24 -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    sleep 1
    if command -v trayer >/dev/null; then
      trayer --edge top --align left --widthtype request --heighttype pixel --height 28 >/dev/null 2>&1 &
      pids+=($!)
      sleep 1
    fi
    ;;
  sni)
    bus_info=$(mktemp)
    dbus-daemon --config-file="$here/../tests/harness/private-session-bus.conf" --fork --print-address=1 \
      --print-pid=2 >"$bus_info" 2>"$bus_info.pid"
    pids+=($(cat "$bus_info.pid"))
    export DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$bus_info")
    rm -f "$bus_info" "$bus_info.pid"
    # sway keeps running while its standard input stays open.
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    RIZOVO_SWAY_BAR="background #000000" "$here/../tests/harness/headless-sway.sh" <"$fifo" >"$fifo.out" &
    pids+=($!)
    exec 3>"$fifo"
    while ! grep -q '^SWAYSOCK=' "$fifo.out" 2>/dev/null; do sleep 0.1; done
    export WAYLAND_DISPLAY=$(sed -n 's/^WAYLAND_DISPLAY=//p' "$fifo.out") QT_QPA_PLATFORM=wayland
    export XDG_RUNTIME_DIR=$(mktemp -d)
    unset DISPLAY
    rm -f "$fifo" "$fifo.out"
    sleep 1
    ;;
  *)
    echo "unknown host: $host (xembed or sni)" >&2
    exit 2
    ;;
esac

"$@" >/dev/null 2>&1 &
app=$!
pids+=($app)
sleep 3
ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
hz=$(getconf CLK_TCK)
start=$(ticks)
sleep "$seconds"
end=$(ticks)
awk -v d=$((end - start)) -v hz="$hz" -v s="$seconds" -v host="$host" \
  'BEGIN { printf "%s: cpu %.2f s over %d s = %.3f %% of one core\n", host, d / hz, s, 100 * d / hz / s }'
