#!/usr/bin/env bash
# The real program's window under Xvfb: start it, choose the homebrew client and start the server
# with mouse and keyboard (xdotool), send UDP messages with A held, and check on screenshots that
# the lamp is green and the A button is highlighted, and in the output log that A went down; a key
# captured for B in layer 1, which ZL holds; then the window on a 1366 x 768 screen at 125 % and
# 150 %.
# KESTROVA_SCREENSHOTS=DIR also copies the settings and GamePad screenshots there (the GamePad
# page in the base and in layer 1).
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD="${KESTROVA_BUILD:-build}"
# One build at a time in the build folder (the suites of scripts/test run side by side).
flock -o "$BUILD" cmake --build "$BUILD" --target kestrova kestrova_x11_screenshot >/dev/null
OUT="$BUILD/ui-suite"
rm -rf "$OUT"
mkdir -p "$OUT"
source tests/suites/lib/check.sh

# Xvfb takes a free display number itself and says which (-displayfd): suites side by side never
# take the same one.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$OUT/display" >"$OUT/xvfb.log" 2>&1 &
xvfb=$!
program=""
sender=""
laptop_xvfb=""
cleanup() {
  [ -n "$laptop_xvfb" ] && kill "$laptop_xvfb" 2>/dev/null || true
  [ -n "$sender" ] && kill "$sender" 2>/dev/null || true
  [ -n "$program" ] && kill "$program" 2>/dev/null || true
  [ -n "$program" ] && wait "$program" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$OUT/display" ] && break; sleep 0.1; done
[ -s "$OUT/display" ] || { cat "$OUT/xvfb.log"; echo "0 passed, 1 failed"; exit 1; }
DISPLAY=":$(head -1 "$OUT/display")"
export DISPLAY

log="$OUT/output.jsonl"
XDG_CONFIG_HOME="$PWD/$OUT/config" "$BUILD/src/kestrova" -d --output "log:$log" >"$OUT/program.log" 2>&1 &
program=$!
window=$(timeout 15 xdotool search --sync --onlyvisible --name '^Kestrova$' | head -1 || true)
check "the window opens" test -n "$window"
if [ -z "$window" ]; then
  cat "$OUT/program.log"
  echo "$passed passed, $failed failed"
  exit 1
fi
eval "$(xdotool getwindowgeometry --shell "$window")"
check "the window is 1150 x 566" test "$WIDTH" = 1150 -a "$HEIGHT" = 566
# The desktop entry finds the window by its class (StartupWMClass); the icon is the program's
# own where no entry is installed.
wm_class=$(sed -n 's/^StartupWMClass=//p' packaging/linux/io.kestrova.Kestrova.desktop)
check "the window's class is the desktop entry's (${wm_class})" \
  grep -q "^WM_CLASS(STRING) = \"kestrova\", \"${wm_class}\"\$" <(xprop -id "$window" WM_CLASS)
check "the window carries the program's icon" grep -q 'Icon (128 x 128)' <(xprop -id "$window" _NET_WM_ICON)
at() { xdotool mousemove --sync $((X + $1)) $((Y + $2)); }
sleep 0.5

# The port to type: the field takes no 0, so one below the kernel's range for automatic ports,
# which no bind to port 0 and no outgoing connection elsewhere can take before the start.
port=$(python3 - <<'PY'
import os, socket
low = int(open("/proc/sys/net/ipv4/ip_local_port_range").read().split()[0])
for i in range(100):
    port = 10000 + (os.getpid() * 7919 + i) % max(low - 10000, 1000)
    try:
        for kind in (socket.SOCK_DGRAM, socket.SOCK_STREAM):
            socket.socket(socket.AF_INET, kind).bind(("0.0.0.0", port))
    except OSError:
        continue
    print(port)
    break
PY
)
# Client type "Homebrew": open the list, one down, Enter.
at 275 99 && xdotool click 1 && sleep 0.3 && xdotool key Down Return && sleep 0.3
# The port field: select all, type the free port; then Start.
at 401 99 && xdotool click 1 && xdotool key ctrl+a && xdotool type --delay 20 "$port" && sleep 0.2
at 249 43 && xdotool click 1
listening=no
for _ in $(seq 50); do
  # The port is taken once the program listens on it.
  if ! python3 -c 'import socket, sys; socket.socket(socket.AF_INET, socket.SOCK_DGRAM).bind(("0.0.0.0", int(sys.argv[1])))' "$port" 2>/dev/null; then
    listening=yes
    break
  fi
  sleep 0.1
done
check "Start makes the UDP server listen on the typed port" test "$listening" = yes

# A held, every 10 ms, until the sender is stopped.
python3 - "$port" <<'PY' &
import socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
end = time.time() + 20
while time.time() < end:
    s.sendto(b'{"wiiUGamePad":{"hold":32768,"tpTouch":1,"tpX":400,"tpY":200,"dirXy":0.3,"dirYy":-0.25}}', ("127.0.0.1", int(sys.argv[1])))
    time.sleep(0.01)
PY
sender=$!
sleep 1
shot="$BUILD/tests/ui/kestrova_x11_screenshot"
lamp=$("$shot" "$OUT/settings.png" --crop "$X" "$Y" "$WIDTH" "$HEIGHT" $((X + 419)) $((Y + 44)) | awk '{print $3}')
check "the lamp is green (${lamp})" test "$lamp" = "#008000"

# The GamePad page: A (column at 360, row 304 of "Button Mapping") inverted, B not.
at 90 77 && xdotool click 1 && sleep 1
colours=$("$shot" "$OUT/gamepad.png" --crop "$X" "$Y" "$WIDTH" "$HEIGHT" $((X + 560)) $((Y + 323)) $((X + 560)) $((Y + 295)) | awk '{print $3}')
a_colour=$(echo "$colours" | sed -n 1p)
b_colour=$(echo "$colours" | sed -n 2p)
dark() { local c=${1#\#}; [ $((16#${c:0:2} + 16#${c:2:2} + 16#${c:4:2})) -lt 200 ]; }
light() { local c=${1#\#}; [ $((16#${c:0:2} + 16#${c:2:2} + 16#${c:4:2})) -gt 500 ]; }
check "the held A button is highlighted (${a_colour})" dark "$a_colour"
check "the B button is not (${b_colour})" light "$b_colour"
check "A went down in the output log" grep -q '"op":"KeyDown","code":1966080' "$log"

kill "$sender" 2>/dev/null || true
wait "$sender" 2>/dev/null || true
sender=""

# Key capture with a real X key: click B's button, press Q; B held then gives Q's key code.
at 600 295 && xdotool click 1 && sleep 0.3 && xdotool key q && sleep 0.3
python3 - "$port" <<'PY'
import socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
for _ in range(20):
    s.sendto(b'{"wiiUGamePad":{"hold":16384}}', ("127.0.0.1", int(sys.argv[1])))
    time.sleep(0.01)
PY
sleep 0.5
check "a captured X key (Q) drives the B control" grep -q '"op":"KeyDown","code":1048576' "$log"

# A layer with the real mouse and keys: ZL gets "Layer 1 (hold)" from the menu (Detect, the two
# pads, the joystick, then Layers), the chooser's "1" picks the layer beside the pages, and a key
# captured for B there is B's code in layer 1 only.
at 360 71 && xdotool click 3 && sleep 0.5 && xdotool key Down Down Down Down Down Right Return && sleep 0.3
at 99 366 && xdotool click 1 && sleep 0.3
at 600 295 && xdotool click 1 && sleep 0.3 && xdotool key w && sleep 0.3
q_before=$(grep -c '"op":"KeyDown","code":1048576' "$log" || true)
python3 - "$port" <<'PY'
import socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
# B alone (the base), let go; ZL alone (layer 1 comes), then B with it, then all let go.
for hold, count in [(16384, 20), (0, 10), (128, 10), (128 + 16384, 20), (0, 10)]:
    for _ in range(count):
        s.sendto(('{"wiiUGamePad":{"hold":%d}}' % hold).encode(), ("127.0.0.1", int(sys.argv[1])))
        time.sleep(0.01)
PY
sleep 0.5
# Everything let go: the picture of layer 1.
xdotool mousemove --sync $((X + 1100)) $((Y + 560)) && sleep 0.3
"$shot" "$OUT/gamepad-layer.png" --crop "$X" "$Y" "$WIDTH" "$HEIGHT" >/dev/null
q_after=$(grep -c '"op":"KeyDown","code":1048576' "$log" || true)
check "in the base B still presses Q (${q_before} then ${q_after} key-down lines)" test "$q_after" -gt "$q_before"
check "with ZL holding layer 1, B presses the W captured in that layer" grep -q '"op":"KeyDown","code":1114112' "$log"
if [ -n "${KESTROVA_SCREENSHOTS:-}" ]; then
  mkdir -p "$KESTROVA_SCREENSHOTS"
  cp "$OUT/settings.png" "$OUT/gamepad.png" "$OUT/gamepad-layer.png" "$KESTROVA_SCREENSHOTS/"
fi

# A 1366 x 768 laptop screen at 125 % and 150 %: the window, with room for a title bar and borders
# as Windows draws them (31 and 8 of the window's units), stays on the screen; its pages scroll.
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
program=""
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$OUT/display-laptop" >"$OUT/xvfb-laptop.log" 2>&1 &
laptop_xvfb=$!
for _ in $(seq 100); do [ -s "$OUT/display-laptop" ] && break; sleep 0.1; done
laptop=$(head -1 "$OUT/display-laptop" 2>/dev/null || true)
for scale in 1.25 1.5; do
  DISPLAY=":$laptop" QT_SCALE_FACTOR=$scale XDG_CONFIG_HOME="$PWD/$OUT/config" "$BUILD/src/kestrova" --output log:/dev/null \
    >"$OUT/program-$scale.log" 2>&1 &
  program=$!
  window=$(DISPLAY=":$laptop" timeout 15 xdotool search --sync --onlyvisible --name '^Kestrova$' | head -1 || true)
  WIDTH=0 HEIGHT=0 X=-1 Y=-1
  [ -n "$window" ] && eval "$(DISPLAY=":$laptop" xdotool getwindowgeometry --shell "$window")"
  check "at ${scale}x the window with a frame fits 1366 x 768 (${WIDTH} x ${HEIGHT} at ${X},${Y})" python3 -c '
import sys
scale, width, height, x, y = (float(v) for v in sys.argv[1:])
sys.exit(not (width > 0 and x >= 0 and y >= 0 and x + width + 16 * scale <= 1366 and y + height + 39 * scale <= 768))
' "$scale" "$WIDTH" "$HEIGHT" "$X" "$Y"
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  program=""
done
kill "$laptop_xvfb" 2>/dev/null || true
wait "$laptop_xvfb" 2>/dev/null || true

# Without a display the program says so in one line and points to --headless.
set +e
message=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$BUILD/src/kestrova" 2>&1 </dev/null)
code=$?
set -e
check "no display: exit 2 and one line naming --headless" \
  test "$code" = 2 -a "$(echo "$message" | wc -l)" = 1 -a -n "$(echo "$message" | grep -- --headless)"

summary
