#!/usr/bin/env bash
# Kestrova for Windows: built and packed by scripts/build-windows (MinGW-w64), then
#   1. the Windows test programs (system layer, SendInput, vJoy and ViGEm loaders, key names)
#      under Wine, and
#   2. kestrova.exe itself in a fresh Wine prefix under Xvfb, driven from outside by real HTTP,
#      WebSocket and UDP clients (tests/windows/end_to_end.py).
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD="${KESTROVA_WINDOWS_BUILD:-build-windows}"

KESTROVA_WINDOWS_BUILD="$BUILD" bash scripts/build-windows

# --- 0. what Explorer shows of the exe: icon, version information, manifest ----------------------
exe="$BUILD/src/kestrova.exe"
pe_passed=0
pe_failed=0
pe_check() {
  if "$@" >/dev/null 2>&1; then
    echo "  ok    exe: $label"
    pe_passed=$((pe_passed + 1))
  else
    echo "  FAIL  exe: $label"
    pe_failed=$((pe_failed + 1))
  fi
}
label="a resource section"; pe_check sh -c "x86_64-w64-mingw32-objdump -h '$exe' | grep -q '\.rsrc'"
label="version information naming the product"; pe_check sh -c "strings -el '$exe' | grep -qx 'Kestrova: console controllers drive this PC'"
label="a manifest: per-monitor DPI aware, common controls 6, as invoker"; pe_check sh -c \
  "strings '$exe' | grep -q PerMonitorV2 && strings '$exe' | grep -q Microsoft.Windows.Common-Controls && strings '$exe' | grep -q asInvoker"
label="an icon up to 256 pixels"; pe_check sh -c "x86_64-w64-mingw32-objdump -s -j .rsrc '$exe' | grep -q 'PNG'"
# The Windows-only code passes file names through the UTF-8 conversion too (the shared code is
# checked on the Linux build).
if python3 scripts/check-paths "$BUILD"; then pe_passed=$((pe_passed + 1)); else pe_failed=$((pe_failed + 1)); fi

# Debian's wine64 keeps its programs outside PATH.
export PATH="/usr/lib/wine:$PATH"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
servers=()
xvfb=""
cleanup() {
  for prefix in "${servers[@]}"; do WINEPREFIX="$prefix" wineserver -k >/dev/null 2>&1 || true; done
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
}
trap cleanup EXIT

# --- 1. test programs ------------------------------------------------------------------------
export WINEPREFIX="$PWD/$BUILD/wineprefix"
servers+=("$WINEPREFIX")
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wine64 wineboot -i </dev/null >/dev/null 2>&1 || true
fi
# Windows without a display: the null graphics driver still creates windows (the vJoy library's).
# The desktop process picks its driver when it starts, so the prefix is restarted after the change.
if ! grep -q '"Graphics"="null"' "$WINEPREFIX/user.reg" 2>/dev/null; then
  wine64 reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f </dev/null >/dev/null 2>&1 || true
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
fi
# A wine server started detached from ctest's pipes, or every test waits for it to exit.
(wineserver -p; wine64 cmd /c exit) </dev/null >/dev/null 2>&1 || true

log="$BUILD/windows-ctest.log"
status=0
# Wine now and then fails to start a test process at all (no output, 0 s); such a test is run once
# more. A test that fails on its own merits fails both times.
ctest --test-dir "$BUILD" --output-on-failure --timeout 120 --repeat until-pass:2 >"$log" 2>&1 || status=$?
grep -E "tests passed|tests failed|^[[:space:]]+[0-9]+ - |\(Failed\)|\(Timeout\)" "$log" || true
summary=$(grep -Eo "[0-9]+ tests failed out of [0-9]+" "$log" | tail -1 || true)
if [ -z "$summary" ]; then
  cat "$log"
  echo "0 passed, 1 failed"
  exit 1
fi
unit_failed=$(echo "$summary" | awk '{print $1}')
unit_total=$(echo "$summary" | awk '{print $6}')
if [ "$unit_total" -eq 0 ]; then unit_failed=1; fi
if [ "$status" -ne 0 ] || [ "$unit_failed" -ne 0 ]; then tail -60 "$log"; fi
WINEPREFIX="$WINEPREFIX" wineserver -k >/dev/null 2>&1 || true

# --- 2. the program end to end -----------------------------------------------------------------
# A fresh prefix as a new user has it, with a real (virtual) display: SendInput reaches windows
# through it.
export WINEPREFIX="$PWD/$BUILD/wineprefix-e2e"
rm -rf "$WINEPREFIX"
servers+=("$WINEPREFIX")
display=""
for n in $(seq 90 130); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=":$n"; break; fi
done
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done
export DISPLAY="$display"
started=$(date +%s%N)
wine64 wineboot -i </dev/null >/dev/null 2>&1 || true
# Windows' own interface font: Debian's Wine keeps its Tahoma aside, and without it every text falls
# back to whatever face comes first (and line edits show none).
cp /usr/share/wine/fonts/tahoma*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
(wineserver -p; wine64 cmd /c exit) </dev/null >/dev/null 2>&1 || true
echo "windows: fresh Wine prefix in $((($(date +%s%N) - started) / 1000000)) ms"

e2e_status=0
python3 tests/windows/end_to_end.py --build "$BUILD" --work "$BUILD/end-to-end" --screenshots "$BUILD/screenshots" | tee "$BUILD/end-to-end.log" ||
  e2e_status=$?
e2e_line=$(grep -E "^[0-9]+ passed, [0-9]+ failed$" "$BUILD/end-to-end.log" | tail -1 || true)
e2e_passed=$(echo "${e2e_line:-0 passed, 1 failed}" | awk '{print $1}')
e2e_failed=$(echo "${e2e_line:-0 passed, 1 failed}" | awk '{print $3}')
if [ "$e2e_status" -ne 0 ] && [ "$e2e_failed" -eq 0 ]; then e2e_failed=1; fi

echo "$((unit_total - unit_failed + e2e_passed + pe_passed)) passed, $((unit_failed + e2e_failed + pe_failed)) failed"
if [ "$status" -ne 0 ] || [ "$unit_failed" -ne 0 ] || [ "$e2e_failed" -ne 0 ] || [ "$pe_failed" -ne 0 ]; then exit 1; fi
