#!/usr/bin/env bash
# Kestrova for Windows: built and packed by scripts/build-windows (MinGW-w64), then side by side
#   1. the Windows test programs (system layer, SendInput, vJoy and ViGEm loaders, key names)
#      under Wine, one after another in a prefix of their own (they share its registry), and
#   2. kestrova.exe itself in fresh Wine prefixes under Xvfb, driven from outside by real HTTP,
#      WebSocket and UDP clients (tests/windows/end_to_end.py): its cases shared among up to three
#      prefixes (one per 3 CPUs) that run side by side, each with an Xvfb display of its own.
#   KESTROVA_WINDOWS_BUILT=1   the build folder is built already (scripts/test builds it first)
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD="${KESTROVA_WINDOWS_BUILD:-build-windows}"
JOBS="${JOBS:-$(nproc)}"

if [ "${KESTROVA_WINDOWS_BUILT:-}" != 1 ] || [ ! -f "$BUILD/src/kestrova.exe" ]; then
  KESTROVA_WINDOWS_BUILD="$BUILD" bash scripts/build-windows
fi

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


# Debian's wine64 keeps its programs outside PATH. No .NET or Gecko install prompts, and no
# winemenubuilder: it would put the installer's Start-menu entry and icons into this machine's own
# menus (~/.local/share), from every prefix at once.
export PATH="/usr/lib/wine:$PATH"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
parts=()
cleanup() {
  local part
  for part in "${parts[@]}"; do kill "$part" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT

# --- 1. test programs ------------------------------------------------------------------------
unit_tests() {
  export WINEPREFIX="$PWD/$BUILD/wineprefix"
  trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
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

  local log="$BUILD/windows-ctest.log" status=0 summary unit_failed unit_total
  # Wine now and then fails to start a test process at all (no output, 0 s); such a test is run once
  # more. A test that fails on its own merits fails both times. One at a time: the tests share the
  # prefix's registry and folders.
  ctest --test-dir "$BUILD" --output-on-failure --timeout 120 --repeat until-pass:2 >"$log" 2>&1 || status=$?
  grep -E "tests passed|tests failed|^[[:space:]]+[0-9]+ - |\(Failed\)|\(Timeout\)" "$log" || true
  summary=$(grep -Eo "[0-9]+ tests failed out of [0-9]+" "$log" | tail -1 || true)
  if [ -z "$summary" ]; then
    cat "$log"
    echo "0 passed, 1 failed"
    return 1
  fi
  unit_failed=$(echo "$summary" | awk '{print $1}')
  unit_total=$(echo "$summary" | awk '{print $6}')
  if [ "$unit_total" -eq 0 ]; then unit_failed=1; fi
  if [ "$status" -ne 0 ] || [ "$unit_failed" -ne 0 ]; then tail -60 "$log"; fi
  echo "$((unit_total - unit_failed)) passed, $unit_failed failed"
  [ "$status" -eq 0 ] && [ "$unit_failed" -eq 0 ]
}

# --- 2. the program end to end -----------------------------------------------------------------
# A fresh prefix as a new user has it, with a real (virtual) display: SendInput reaches windows
# through it. Xvfb picks a free display number itself (-displayfd), so runs side by side never
# take the same one.
end_to_end() {  # end_to_end NAME CASE...
  local name=$1 started display_file
  shift
  xvfb=""  # not local: the exit trap of this part's subshell stops it
  export WINEPREFIX="$PWD/$BUILD/wineprefix-e2e-$name"
  rm -rf "$WINEPREFIX"
  mkdir -p "$BUILD/end-to-end"
  display_file="$BUILD/end-to-end/$name.display"
  rm -f "$display_file"
  trap 'wineserver -k >/dev/null 2>&1 || true; if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi' EXIT
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
  [ -s "$display_file" ] || { echo "windows: Xvfb did not start"; echo "0 passed, 1 failed"; return 1; }
  DISPLAY=":$(head -1 "$display_file")"
  export DISPLAY
  started=$(date +%s%N)
  wine64 wineboot -i </dev/null >/dev/null 2>&1 || true
  # Windows' own interface font: Debian's Wine keeps its Tahoma aside, and without it every text falls
  # back to whatever face comes first (and line edits show none).
  cp /usr/share/wine/fonts/tahoma*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
  (wineserver -p; wine64 cmd /c exit) </dev/null >/dev/null 2>&1 || true
  # The desktop process for the whole run: Wine otherwise ends it a second after the last program
  # with a window and starts it again for the next one, which on a loaded machine kept each silent
  # install of the installer case waiting 5 to 15 s.
  wine64 explorer.exe /desktop </dev/null >/dev/null 2>&1 &
  echo "windows: fresh Wine prefix in $((($(date +%s%N) - started) / 1000000)) ms (display $DISPLAY)"
  python3 tests/windows/end_to_end.py --build "$BUILD" --work "$BUILD/end-to-end/$name" \
    --screenshots "$BUILD/screenshots" "$@"
}

mkdir -p "$BUILD/parts"
rm -f "$BUILD/parts/"*.log
unit_tests >"$BUILD/parts/unit.log" 2>&1 &
parts+=($!)
groups=$((JOBS / 3))
if [ "$groups" -lt 1 ]; then groups=1; fi
if [ "$groups" -gt 3 ]; then groups=3; fi
n=0
while read -r cases; do
  n=$((n + 1))
  # shellcheck disable=SC2086  # the case names are words
  end_to_end "$n" $cases >"$BUILD/parts/end-to-end-$n.log" 2>&1 &
  parts+=($!)
done < <(python3 tests/windows/end_to_end.py --groups "$groups")

# Each part's output whole, in order, and the sum of their counts.
passed=$pe_passed
failed=$pe_failed
statuses=()
for part in "${parts[@]}"; do
  status=0
  wait "$part" || status=$?
  statuses+=("$status")
done
parts=()
i=0
for log in "$BUILD/parts/unit.log" $(ls "$BUILD/parts/"end-to-end-*.log | sort -V); do
  status=${statuses[$i]}
  i=$((i + 1))
  echo "--- $(basename "$log" .log)"
  cat "$log"
  line=$(grep -E "^[0-9]+ passed, [0-9]+ failed$" "$log" | tail -1 || true)
  part_passed=$(echo "${line:-0 passed, 1 failed}" | awk '{print $1}')
  part_failed=$(echo "${line:-0 passed, 1 failed}" | awk '{print $3}')
  if [ "$status" -ne 0 ] && [ "$part_failed" -eq 0 ]; then part_failed=1; fi
  passed=$((passed + part_passed))
  failed=$((failed + part_failed))
done
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
