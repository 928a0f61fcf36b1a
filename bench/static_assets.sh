#!/usr/bin/env bash
# Static asset throughput: wrk on /jquery.min.js with 16 keep-alive connections against the
# headless program and against nginx serving the same file, in the same run, on loopback ports.
# Prints both request rates and their ratio; a run that gets error answers from either fails.
# Needs the normal build and wrk + nginx (scripts/setup).
set -euo pipefail
cd "$(dirname "$0")/.."
DURATION="${DURATION:-3}"
ROUNDS="${ROUNDS:-3}"  # alternating rounds, so that load from elsewhere hits both alike
BIN="${KESTROVA_BUILD:-build}/src/kestrova"  # KESTROVA_BUILD=DIR: another build folder
[ -x "$BIN" ] || { echo "build the program first: cmake --build build --target kestrova" >&2; exit 1; }

work=$(mktemp -d)
# nginx's workers drop root: they must be able to read the file in here.
chmod 755 "$work"
kpid=""; npid=""
cleanup() {
  [ -n "$kpid" ] && kill "$kpid" 2>/dev/null && wait "$kpid" 2>/dev/null || true
  [ -n "$npid" ] && kill "$npid" 2>/dev/null && wait "$npid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The program, on a free port it picks itself and names on standard error.
"$BIN" --headless --port 0 --output log:/dev/null >"$work/kestrova.out" 2>"$work/kestrova.err" &
kpid=$!
kport=""
for _ in $(seq 100); do
  kport=$(sed -n 's/^kestrova: listening on TCP port \([0-9]*\)$/\1/p' "$work/kestrova.err")
  [ -n "$kport" ] && break
  sleep 0.05
done
[ -n "$kport" ] || { echo "the program named no port:" >&2; cat "$work/kestrova.err" >&2; exit 1; }

# nginx with a throw-away configuration serving the same file.
mkdir -p "$work/root" "$work/logs"
cp node_modules/jquery/dist/jquery.min.js "$work/root/"
# nginx cannot name a port it picked, so it gets one below the kernel's range for automatic
# ports (no outgoing connection can take those); if another program holds it, the next one.
low=$(cut -f1 /proc/sys/net/ipv4/ip_local_port_range)
nport=""
for attempt in $(seq 20); do
  port=$((10000 + ($$ * 7919 + attempt) % (low - 10000)))
  cat >"$work/nginx.conf" <<CONF
  worker_processes auto;
  pid $work/nginx.pid;
  error_log $work/logs/error.log;
  events { worker_connections 256; }
  http {
    access_log off;
    sendfile on;
    keepalive_requests 1000000;
    client_body_temp_path $work/tmp; proxy_temp_path $work/tmp; fastcgi_temp_path $work/tmp;
    uwsgi_temp_path $work/tmp; scgi_temp_path $work/tmp;
    types { text/javascript js; }
    server { listen 127.0.0.1:$port; root $work/root; }
  }
CONF
  rm -f "$work/nginx.pid"
  nginx -c "$work/nginx.conf" -p "$work" -g 'daemon off;' 2>>"$work/logs/start.log" &
  npid=$!
  for _ in $(seq 100); do
    if curl -sf -o /dev/null "http://127.0.0.1:$port/jquery.min.js" 2>/dev/null; then nport=$port; break; fi
    kill -0 "$npid" 2>/dev/null || break
    sleep 0.05
  done
  [ -n "$nport" ] && break
  kill "$npid" 2>/dev/null; wait "$npid" 2>/dev/null || true; npid=""
done
[ -n "$nport" ] || { echo "nginx did not start:" >&2; cat "$work/logs/start.log" >&2; exit 1; }

# A rate of error answers means nothing: a run with any fails.
run() {
  local out
  out=$(wrk -t2 -c16 -d"${DURATION}s" "$1")
  if grep -q 'Non-2xx' <<<"$out"; then echo "error answers from $1:" >&2; echo "$out" >&2; exit 1; fi
  awk '/Requests\/sec/ {print $2}' <<<"$out"
}
ks=(); ns=()
for _ in $(seq "$ROUNDS"); do
  ks+=("$(run "http://127.0.0.1:$kport/jquery.min.js")")
  ns+=("$(run "http://127.0.0.1:$nport/jquery.min.js")")
done
mean() { printf '%s\n' "$@" | awk '{ s += $1 } END { printf "%.0f", s / NR }'; }
k=$(mean "${ks[@]}"); n=$(mean "${ns[@]}")
echo "kestrova: $k requests/s (rounds: ${ks[*]})"
echo "nginx:    $n requests/s (rounds: ${ns[*]})"
awk -v k="$k" -v n="$n" 'BEGIN { printf "ratio:    %.2f (target >= 0.6)\n", k / n }'
