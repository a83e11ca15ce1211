#!/bin/sh
# Runs a command with DBUS_SYSTEM_BUS_ADDRESS pointing at a private dbus-daemon that lives as long as the
# command, e.g.: with-private-system-bus.sh /usr/bin/python3 mock_bluetoothd.py
set -eu
here=$(cd "$(dirname "$0")" && pwd)
addressfile=$(mktemp)
dbus-daemon --config-file="$here/private-system-bus.conf" --nofork --nopidfile --nosyslog \
    --print-address=3 3>"$addressfile" &
daemon=$!
trap 'kill "$daemon" 2>/dev/null; rm -f "$addressfile"' EXIT INT TERM
tries=0
while [ ! -s "$addressfile" ]; do
    tries=$((tries + 1))
    [ "$tries" -le 100 ] || { echo "dbus-daemon did not start" >&2; exit 1; }
    sleep 0.05
done
DBUS_SYSTEM_BUS_ADDRESS=$(head -n 1 "$addressfile")
export DBUS_SYSTEM_BUS_ADDRESS
"$@"
