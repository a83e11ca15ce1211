#!/usr/bin/env bash
# Memory and CPU of rizovo under two floods, each in a fresh throw-away home:
#   1. advertising: a remembered keypad is away and the stand-in bluetoothd (tests/harness/mock_bluetoothd.py, on a
#      private system bus) puts ADDRESSES other devices advertising the keypad's name into range while the devices
#      tab is open under Xvfb; the figures are taken once they have all been announced and the app has settled;
#   2. --virtual-keypad input: MEGABYTES of "7" without a line feed on standard input, then the end of input.
# Prints resident memory (MB) and CPU time (s) of each; a Release build is the one to measure:
#   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DRIZOVO_BUILD_TESTS=OFF && cmake --build build-rel
#   bench/flood-memory.sh [build-rel/src/rizovo] [ADDRESSES=1500] [MEGABYTES=300]
set -euo pipefail

BINARY=${1:-build-rel/src/rizovo}
ADDRESSES=${2:-1500}
MEGABYTES=${3:-300}
HARNESS=$(cd "$(dirname "$0")/../tests/harness" && pwd)
for tool in Xvfb xwininfo xdotool dbus-daemon /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "$tool is needed (make.sh test installs it)" >&2; exit 2; }
done
[ -x "$BINARY" ] || { echo "no executable at $BINARY (build it first)" >&2; exit 2; }

. "$(dirname "$0")/xvfb-session.sh"

# Resident memory now and at its peak (MB), and CPU time so far (s), of process $1.
rss_mb() { awk '/^VmRSS:/ { printf "%d", $2 / 1024 }' "/proc/$1/status"; }
peak_mb() { awk '/^VmHWM:/ { printf "%d", $2 / 1024 }' "/proc/$1/status"; }
cpu_s() { awk -v hz="$(getconf CLK_TCK)" '{ printf "%.1f", ($14 + $15) / hz }' "/proc/$1/stat"; }

# ---- 1. advertising flood -----------------------------------------------------------------------------------
home="$WORK/advertising"
mkdir -p "$home/config/Rizovo" "$home/data" "$home/runtime"
chmod 700 "$home/runtime"
# A remembered keypad that is away: every other device advertising the name is offered, never connected.
printf '[General]\nBLEManager.knownDevices="[{\\"id\\":\\"00000000-0000-0000-0000-C47A00000001\\",\\"originalName\\":\\"VER32-Iviziz\\",\\"lastSeen\\":780000000}]"\n' \
    >"$home/config/Rizovo/Rizovo.conf"

addressfile="$WORK/system-bus-address"
dbus-daemon --config-file="$HARNESS/private-system-bus.conf" --nofork --nopidfile --nosyslog \
    --print-address=4 4>"$addressfile" &
BUS_PID=$!
trap 'kill "$BUS_PID" "${MOCK_PID:-}" "${APP_PID:-}" 2>/dev/null || true; cleanup' EXIT
for _ in $(seq 100); do [ -s "$addressfile" ] && break; sleep 0.05; done
export DBUS_SYSTEM_BUS_ADDRESS=$(head -n1 "$addressfile")
/usr/bin/python3 "$HARNESS/mock_bluetoothd.py" >"$WORK/mock.log" 2>&1 &
MOCK_PID=$!
for _ in $(seq 100); do grep -q ready "$WORK/mock.log" 2>/dev/null && break; sleep 0.05; done

XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" \
    CLAUDE_CONFIG_DIR="$home/claude" "$BINARY" </dev/null >"$home/stdout" 2>"$home/stderr" &
APP_PID=$!
line=
for _ in $(seq 200); do
    line=$(xwininfo -root -tree | grep -m1 '"Rizovo": ("rizovo" "Rizovo")' || true)
    [ -n "$line" ] && break
    sleep 0.05
done
[ -n "$line" ] || { echo "the main window did not open" >&2; exit 1; }
read -r x y < <(awk '{ print $NF }' <<<"$line" | tr '+' ' ')
# The devices tab is the sixth sidebar row (41 px apart, the first one's middle 107 px below the top).
xdotool mousemove $((x + 100)) $((y + 107 + 41 * 5)) click 1
sleep 3
before_rss=$(rss_mb "$APP_PID")
before_cpu=$(cpu_s "$APP_PID")

/usr/bin/python3 - "$ADDRESSES" <<'PYTHON'
import sys
import dbus
mock = dbus.Interface(dbus.SystemBus().get_object("org.bluez", "/org/rizovo/mock"), "org.rizovo.MockControl")
for i in range(int(sys.argv[1])):
    address = "C4:7B:%02X:%02X:%02X:%02X" % ((i >> 24) & 255, (i >> 16) & 255, (i >> 8) & 255, i & 255)
    mock.AddDevice({"address": address, "name": "VER32-Iviziz", "rssi": dbus.Int16(-30 - i % 70)})
PYTHON
# Settled: no CPU time used for a second.
previous=
for _ in $(seq 120); do
    now=$(cpu_s "$APP_PID")
    [ "$now" = "$previous" ] && break
    previous=$now
    sleep 1
done
echo "advertising flood ($ADDRESSES addresses, devices tab open)"
echo "  RSS before / after / peak (MB):  $before_rss / $(rss_mb "$APP_PID") / $(peak_mb "$APP_PID")"
echo "  CPU time for the flood (s):      $(awk -v a="$before_cpu" -v b="$(cpu_s "$APP_PID")" 'BEGIN { printf "%.1f", b - a }')"
kill "$APP_PID" 2>/dev/null || true
wait "$APP_PID" 2>/dev/null || true
APP_PID=

# ---- 2. --virtual-keypad input without a line feed --------------------------------------------------------------
home="$WORK/virtual"
mkdir -p "$home/config" "$home/data" "$home/runtime"
chmod 700 "$home/runtime"
env -u DISPLAY XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" \
    /usr/bin/time -f '%M %U %S %e %x' -o "$WORK/time.txt" \
    "$BINARY" --virtual-keypad < <(head -c "${MEGABYTES}M" /dev/zero | tr '\0' '7') >"$home/stdout" 2>"$home/stderr" || true
read -r peak_kb user_s system_s elapsed_s status <"$WORK/time.txt"
echo "virtual keypad ($MEGABYTES MB without a line feed)"
echo "  peak RSS (MB):                   $((peak_kb / 1024))"
echo "  CPU time (s):                    $(awk -v u="$user_s" -v s="$system_s" 'BEGIN { printf "%.1f", u + s }')"
echo "  wall time (s), exit status:      $elapsed_s, $status"
echo "  warnings:                        $(grep -c 'dropped' "$home/stderr" || true)"
