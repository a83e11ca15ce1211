#!/usr/bin/env bash
# Idle CPU of a tray process with the animated character, under Xvfb with the trayer tray host.
#   bench/tray-idle-cpu.sh SECONDS COMMAND [ARGS...]
# e.g. bench/tray-idle-cpu.sh 60 build-rel/tools/rizovo-tray-demo --value 70 menuBar.style=character
# Prints the CPU time used over SECONDS (after a 3-second settle) as a percentage of one core.
set -euo pipefail
seconds=$1; shift
display=:$((190 + RANDOM % 100))
export DISPLAY=$display QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled:
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT
Xvfb "$display" -screen 0 360x48x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
sleep 1
if command -v trayer >/dev/null; then
  trayer --edge top --align left --widthtype request --heighttype pixel --height 28 >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
fi
"$@" >/dev/null 2>&1 &
app=$!
pids+=($app)
sleep 3
ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
hz=$(getconf CLK_TCK)
start=$(ticks)
sleep "$seconds"
end=$(ticks)
awk -v d=$((end - start)) -v hz="$hz" -v s="$seconds" \
  'BEGIN { printf "cpu %.2f s over %d s = %.3f %% of one core\n", d / hz, s, 100 * d / hz / s }'
