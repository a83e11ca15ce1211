#!/usr/bin/env bash
# Resident memory of rizovo with each main-window tab open, under Xvfb.
#   bench/tab-memory.sh [build/src/rizovo] [runs] [TAB...]
# TAB is a sidebar position: 1 적용 테스트 … 8 설정 (default: 1 3 4, the test, links and AI tabs). Each run
# starts rizovo with fresh settings, clicks the tab's sidebar row with xdotool once the window is mapped, and
# reads VmRSS 3 s later. Prints the median per tab. Settings, data and the runtime folder are throw-away.
set -euo pipefail

BINARY=${1:-build/src/rizovo}
RUNS=${2:-5}
shift 2 2>/dev/null || shift $#
TABS=("$@")
[ ${#TABS[@]} -gt 0 ] || TABS=(1 3 4)
for tool in Xvfb xwininfo xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is needed (make.sh test installs it)" >&2; exit 2; }
done
[ -x "$BINARY" ] || { echo "no executable at $BINARY (build it first)" >&2; exit 2; }

. "$(dirname "$0")/xvfb-session.sh"

# The main window's top-left corner in root coordinates, once it is mapped.
window_origin() {
    local line
    for _ in $(seq 100); do
        line=$(xwininfo -root -tree | grep -m1 '"Rizovo": ("rizovo" "Rizovo")' || true)
        [ -n "$line" ] && break
        sleep 0.05
    done
    [ -n "$line" ] || return 1
    # "  0x… "Rizovo": ("rizovo" "Rizovo")  1080x760+420+160  +420+160": the last pair is absolute.
    awk '{ print $NF }' <<<"$line" | tr '+' ' '
}

run_once() {
    local tab=$1 home="$WORK/run-$RANDOM" pid rss x y
    mkdir -p "$home/config/Rizovo" "$home/data" "$home/runtime"
    chmod 700 "$home/runtime"
    XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" \
        CLAUDE_CONFIG_DIR="$home/claude" "$BINARY" </dev/null >"$home/stdout" 2>"$home/stderr" &
    pid=$!
    if read -r x y < <(window_origin); then
        # Sidebar rows are 41 px apart, the first one's middle 107 px below the window's top.
        xdotool mousemove $((x + 100)) $((y + 107 + 41 * (tab - 1))) click 1
        sleep 3
        rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
        [ -n "$rss" ] && echo $((rss / 1024)) >>"$WORK/rss-$tab.txt"
    else
        echo "run without the main window on screen" >&2
    fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

for _ in $(seq "$RUNS"); do
    for tab in "${TABS[@]}"; do
        run_once "$tab"
    done
done

echo "runs:                            $RUNS"
for tab in "${TABS[@]}"; do
    printf 'RSS with tab %d (median, MB):    %s\n' "$tab" "$(median <"$WORK/rss-$tab.txt" 2>/dev/null || echo n/a)"
done
