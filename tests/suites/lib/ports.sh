# Ports that a suite must use as they are rather than ones the system picks: the browser's port 80
# and the homebrew client's UDP port 4242, the README's defaults. Suites that run side by side, and
# runs from other trees on this machine, take turns with each through a lock file of its own (the
# Windows end-to-end cases take the same ones). Source it, then:
#   hold_ports "80 4242"   waits until this shell holds them, until release_ports or its end
#   release_ports
port_lock_folder=/tmp/kestrova-ports
port_locks=()
hold_ports() {
  local port lock
  mkdir -p "$port_lock_folder"
  chmod 1777 "$port_lock_folder" 2>/dev/null || true
  # Always in the same order, so that two holders never wait for each other.
  for port in $(printf '%s\n' $1 | sort -n); do
    exec {lock}>>"$port_lock_folder/$port.lock"
    chmod 666 "$port_lock_folder/$port.lock" 2>/dev/null || true
    flock "$lock"
    port_locks+=("$lock")
  done
}
release_ports() {
  local lock
  for lock in "${port_locks[@]}"; do exec {lock}>&-; done
  port_locks=()
}
