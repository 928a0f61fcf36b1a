#!/usr/bin/env bash
# The console pages in a real browser: Debian chromium driven by playwright-core against the
# headless program (build/src/kestrova, built beforehand by the normal build), and a check with
# acorn that their scripts are ES5, as the consoles' browsers need.
#   KESTROVA_BUILD=DIR   the program's build folder (default build); the report and the
#                        screenshots go there too
set -uo pipefail
cd "$(dirname "$0")/../.."
BUILD="${KESTROVA_BUILD:-build}"
export KESTROVA_BUILD="$BUILD"

# The program, and the web module whose screen regions the tests edit while a page is open.
for tool in src/kestrova tests/browser/kestrova_layout_server; do
  if [ ! -x "$BUILD/$tool" ]; then
    echo "browser: $BUILD/$tool is missing; build it first (cmake --build $BUILD --target $(basename "$tool"))"
    echo "0 passed, 1 failed"
    exit 1
  fi
done
if [ ! -d node_modules/playwright-core ] || [ ! -d node_modules/acorn ] || [ ! -x /usr/bin/chromium ]; then
  echo "browser: playwright-core, acorn or chromium is missing; run scripts/setup"
  echo "0 passed, 1 failed"
  exit 1
fi

mkdir -p "$BUILD"
report=$BUILD/browser-tests.tap
node --test --test-reporter=tap --test-concurrency=1 tests/browser/*.test.mjs 2>&1 | tee "$report"
status=${PIPESTATUS[0]}
passed=$(sed -n 's/^# pass \([0-9]*\)$/\1/p' "$report" | tail -1)
failed=$(sed -n 's/^# fail \([0-9]*\)$/\1/p' "$report" | tail -1)
passed=${passed:-0}
failed=${failed:-0}
if [ "$status" -ne 0 ] && [ "$failed" -eq 0 ]; then failed=1; fi
echo "browser: screenshots in $BUILD/screenshots/"
echo "$passed passed, $failed failed"
exit "$status"
