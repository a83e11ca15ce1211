#!/usr/bin/env bash
# Resident memory of rizovo with the floating usage panel open, under Xvfb.
#   bench/panel-memory.sh [build/src/rizovo] [runs]
# Each run starts `rizovo --virtual-keypad` with fresh settings in which key 1 is bound to the usage panel,
# presses key 1 and reads VmRSS 3 s later, once the panel is on screen; the same without the press for
# comparison. Prints the medians. Settings, data and the runtime folder are throw-away.
set -euo pipefail

BINARY=${1:-build/src/rizovo}
RUNS=${2:-5}
command -v Xvfb >/dev/null || { echo "Xvfb is needed (apt-get install xvfb)" >&2; exit 2; }
command -v xwininfo >/dev/null || { echo "xwininfo is needed (apt-get install x11-utils)" >&2; exit 2; }
[ -x "$BINARY" ] || { echo "no executable at $BINARY (build it first)" >&2; exit 2; }

. "$(dirname "$0")/xvfb-session.sh"

# One run; $1 = "open" (key 1 pressed) or "closed".
run_once() {
    local mode=$1 home="$WORK/run-$RANDOM" pid rss
    mkdir -p "$home/config/Rizovo" "$home/data" "$home/runtime"
    chmod 700 "$home/runtime"
    cat >"$home/config/Rizovo/Rizovo.conf" <<'CONF'
[General]
app.openWindowAtLaunch=false
KeyBindingStore.bindings="{\"1\":{\"rura\":{\"_0\":\"usagePanel\"}}}"
CONF
    mkfifo "$home/keys"
    XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" \
        "$BINARY" --virtual-keypad <"$home/keys" >"$home/stdout" 2>"$home/stderr" &
    pid=$!
    exec 4>"$home/keys"
    sleep 2
    if [ "$mode" = open ]; then
        echo 1 >&4
        for _ in $(seq 50); do
            xwininfo -root -tree | grep -q 'Claude 사용량' && break
            sleep 0.1
        done
        xwininfo -root -tree | grep -q 'Claude 사용량' || echo "run without the panel on screen" >&2
    fi
    sleep 3
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
    [ -n "$rss" ] && echo $((rss / 1024)) >>"$WORK/rss-$mode.txt"
    exec 4>&-
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

for _ in $(seq "$RUNS"); do
    run_once open
    run_once closed
done

echo "runs:                            $RUNS"
echo "RSS panel open (median, MB):     $(median <"$WORK/rss-open.txt" 2>/dev/null || echo n/a)"
echo "RSS panel closed (median, MB):   $(median <"$WORK/rss-closed.txt" 2>/dev/null || echo n/a)"
