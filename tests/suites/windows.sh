#!/usr/bin/env bash
# The Windows code: cross-compiled with MinGW-w64, its tests run under Wine.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD="${KESTROVA_WINDOWS_BUILD:-build-windows}"
JOBS="${JOBS:-$(nproc)}"

cmake -S . -B "$BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j "$JOBS"

# Debian's wine64 keeps its programs outside PATH.
export PATH="/usr/lib/wine:$PATH"
export WINEDEBUG=-all WINEPREFIX="$PWD/$BUILD/wineprefix" WINEDLLOVERRIDES="mscoree,mshtml="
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
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT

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
failed=$(echo "$summary" | awk '{print $1}')
total=$(echo "$summary" | awk '{print $6}')
if [ "$total" -eq 0 ]; then
  echo "0 passed, 1 failed"
  exit 1
fi
echo "$((total - failed)) passed, $failed failed"
if [ "$status" -ne 0 ] || [ "$failed" -ne 0 ]; then
  cat "$log" | tail -60
  exit 1
fi
