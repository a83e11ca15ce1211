#!/usr/bin/env bash
# Start-up time and idle memory of the rizovo executable under Xvfb.
#   bench/startup.sh [build/src/rizovo] [runs]
# Prints the median time from launch to the main window's first frame, and the median resident memory
# (VmRSS) 3 s after start with the window open and without a window. Settings, data and the runtime folder
# are throw-away, so a running Rizovo of the user is neither reached nor changed.
set -euo pipefail

BINARY=${1:-build/src/rizovo}
RUNS=${2:-7}
command -v Xvfb >/dev/null || { echo "Xvfb is needed (apt-get install xvfb)" >&2; exit 2; }
[ -x "$BINARY" ] || { echo "no executable at $BINARY (build it first)" >&2; exit 2; }

. "$(dirname "$0")/xvfb-session.sh"

# One run: fresh settings; $1 = "open" or "closed" (no window at start).
run_once() {
    local mode=$1 home="$WORK/run-$RANDOM"
    mkdir -p "$home/config/Rizovo" "$home/data" "$home/runtime"
    chmod 700 "$home/runtime"
    if [ "$mode" = closed ]; then
        printf '[General]\napp.openWindowAtLaunch=false\n' >"$home/config/Rizovo/Rizovo.conf"
    fi
    local start end pid rss
    start=$(date +%s%3N)
    XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" \
        RIZOVO_TRACE_FIRST_FRAME=1 "$BINARY" 2>"$home/stderr" </dev/null &
    pid=$!
    if [ "$mode" = open ]; then
        for _ in $(seq 100); do
            grep -q 'first frame at' "$home/stderr" && break
            sleep 0.05
        done
        end=$(sed -n 's/.*first frame at \([0-9]*\).*/\1/p' "$home/stderr" | head -n1)
        [ -n "$end" ] && echo $((end - start)) >>"$WORK/frame.txt"
    fi
    sleep 3
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
    [ -n "$rss" ] && echo $((rss / 1024)) >>"$WORK/rss-$mode.txt"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

for _ in $(seq "$RUNS"); do
    run_once open
    run_once closed
done

echo "runs:                          $RUNS"
echo "first frame (median, ms):      $(median <"$WORK/frame.txt" 2>/dev/null || echo n/a)"
echo "RSS window open (median, MB):  $(median <"$WORK/rss-open.txt" 2>/dev/null || echo n/a)"
echo "RSS no window (median, MB):    $(median <"$WORK/rss-closed.txt" 2>/dev/null || echo n/a)"
