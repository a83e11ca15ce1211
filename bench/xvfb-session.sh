# Sourced by the benchmark scripts: a throw-away folder ($WORK) and a private Xvfb (1920x1080) as DISPLAY, both
# removed on exit; no Wayland, no session bus. Also `median`, the middle of the numbers on standard input.

WORK=$(mktemp -d)
XVFB_PID=
cleanup() {
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

exec 3<> "$WORK/displayfd"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 50); do
    DISPLAY_NUMBER=$(head -n1 "$WORK/displayfd" 2>/dev/null || true)
    [ -n "$DISPLAY_NUMBER" ] && break
    sleep 0.1
done
[ -n "${DISPLAY_NUMBER:-}" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$DISPLAY_NUMBER"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
export DBUS_SESSION_BUS_ADDRESS=disabled:

median() { sort -n | awk '{ a[NR] = $1 } END { if (NR == 0) print "n/a"; else print a[int((NR + 1) / 2)] }'; }
