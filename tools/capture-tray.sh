#!/usr/bin/env bash
# Captures the tray under Xvfb with trayer (an XEmbed tray host) for review by eye:
#   tools/capture-tray.sh BUILD_DIR OUT_DIR
# Writes one screenshot per case, then switches "menuBar.showIcon" off and on again and captures each step,
# and samples the animated character for one cycle (4.4 s) to show its blink.
set -euo pipefail
build=$(realpath "$1")
out=$(realpath -m "$2")
mkdir -p "$out"
demo="$build/tools/rizovo-tray-demo"
command -v trayer >/dev/null || { echo "trayer is not installed (apt-get install trayer)" >&2; exit 1; }

display=:$((90 + RANDOM % 100))
export DISPLAY=$display QT_QPA_PLATFORM=xcb DBUS_SESSION_BUS_ADDRESS=disabled:
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

Xvfb "$display" -screen 0 360x48x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
sleep 1
trayer --edge top --align left --widthtype request --heighttype pixel --height 28 --tint 0x303030 \
  --transparent true --alpha 0 --SetDockType true >/dev/null 2>&1 &
pids+=($!)
sleep 1

grab() { "$demo" --grab "$out/$1.png"; }

run_case() {
  local name=$1; shift
  "$demo" "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep 1.5
  grab "$name"
  kill "$pid"; wait "$pid" 2>/dev/null || true
  sleep 0.5
}

run_case glyph
run_case icon-usage-72 --value 72.9 menuBar.style=iconAndUsage menuBar.format=both menuBar.gaugeTint=utilization
run_case usage-only-percent --value 42 menuBar.style=usageOnly
run_case character-sword --value 90 menuBar.style=character menuBar.characterAnimates=false

# Show-icon off and on again while running.
fifo=$(mktemp -u); mkfifo "$fifo"
"$demo" menuBar.style=character --value 70 <"$fifo" >/dev/null 2>&1 &
pid=$!
exec 3>"$fifo"
sleep 1.5; grab showicon-1-on
echo "menuBar.showIcon=false" >&3; sleep 1; grab showicon-2-off
echo "menuBar.showIcon=true" >&3; sleep 1; grab showicon-3-on-again
# One cycle of the animated character, sampled every 0.2 s.
for i in $(seq -w 1 24); do "$demo" --grab "$out/blink-$i.png"; sleep 0.1; done
exec 3>&-
kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true
rm -f "$fifo"
echo "captures in $out; distinct frames of the blink samples:"
md5sum "$out"/blink-*.png | awk '{print $1}' | sort | uniq -c
