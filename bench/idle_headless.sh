#!/usr/bin/env bash
# Idle cost of the headless program: resident memory after start-up and CPU use over a few idle
# seconds with the server listening. Needs the normal build. AUTO_SWITCH=1 measures it with
# profiles that follow the program in front (a profile naming a program, in a config folder of
# its own), which needs an X display: xvfb-run -a env AUTO_SWITCH=1 bash bench/idle_headless.sh
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_IDLE="${SECONDS_IDLE:-5}"
BIN=build/src/kestrova
[ -x "$BIN" ] || { echo "build the program first: cmake --build build --target kestrova" >&2; exit 1; }
out=$(mktemp)
err=$(mktemp)
config=$(mktemp -d)
args=(--headless --port 0 --output log:/dev/null)
if [ "${AUTO_SWITCH:-}" = 1 ]; then
  mkdir -p "$config/kestrova/profiles"
  printf '<?xml version="1.0" encoding="utf-8"?>\n<Setting os="Windows"><Programs><Program exe="game.exe"/></Programs></Setting>\n' \
    >"$config/kestrova/profiles/Game.xml"
  args+=(--auto-switch on)
  export XDG_CONFIG_HOME="$config"
fi
"$BIN" "${args[@]}" >"$out" 2>"$err" &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$out" "$err" "$config"' EXIT
sleep 1
if [ "${AUTO_SWITCH:-}" = 1 ]; then
  if grep -q "Automatic switching" "$err"; then
    grep "Automatic switching" "$err" >&2
    exit 1
  fi
  echo "automatic switching: on, watching the display ${DISPLAY:-}"
fi
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
# Every time one of its threads was put to sleep or woken: the wake-ups of an idle program.
switches() { cat /proc/$pid/task/*/status | awk '/ctxt_switches/ {n += $2} END {print n}'; }
t0=$(ticks)
w0=$(switches)
sleep "$SECONDS_IDLE"
t1=$(ticks)
w1=$(switches)
hz=$(getconf CLK_TCK)
rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status")
threads=$(awk '/Threads/ {print $2}' "/proc/$pid/status")
awk -v kb="$rss" 'BEGIN { printf "resident memory: %.1f MB (target <= 30 MB)\n", kb / 1024 }'
awk -v d="$((t1 - t0))" -v hz="$hz" -v s="$SECONDS_IDLE" 'BEGIN { printf "CPU while idle:  %.2f%% of one core over %d s (target ~0)\n", 100 * d / hz / s, s }'
echo "threads:         $threads"
awk -v w="$((w1 - w0))" -v s="$SECONDS_IDLE" 'BEGIN { printf "wake-ups:        %.1f per second (context switches of all threads)\n", w / s }'
