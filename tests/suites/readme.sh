#!/usr/bin/env bash
# The README's command lines: each one is run as written by a test (tests/readme/readme_commands.py
# says which), and those for this machine run here: the program started from the tree, headless,
# and the settings file written and used, in a home folder of their own.
set -euo pipefail
cd "$(dirname "$0")/../.."
if [ "${KESTROVA_SKIP_SETUP:-}" != 1 ]; then bash scripts/setup >/dev/null; fi
source tests/suites/lib/check.sh
source tests/suites/lib/ports.sh
check "every command line of the README is run by a test" python3 tests/readme/readme_commands.py check
# The lines start the program on its default ports: the browser's 80 (as root) and the homebrew 4242.
hold_ports "80 4242"
python3 tests/readme/readme_commands.py run here && here=0 || here=$?
release_ports
check "the README's commands for this machine work as written" test "$here" = 0
summary
