#!/usr/bin/env bash
# The Debian package: made by scripts/package from the existing build folder, installed with
# dpkg, and checked as installed: the program runs, and listens on port 80 for a user without
# privileges; the desktop entry and AppStream data validate, the udev rule, the module entry, the
# user unit and the icons are where the system looks for them, and nothing else is in it. It is
# purged again at the end, also when a check fails, so the machine is left as it was.
set -euo pipefail
cd "$(dirname "$0")/../.."
export KESTROVA_BUILD="${KESTROVA_BUILD:-build}"
OUT=$(realpath -m "$KESTROVA_BUILD/package-suite")
rm -rf "$OUT"
mkdir -p "$OUT"
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
source tests/suites/lib/check.sh
source tests/suites/lib/ports.sh
package_state() { dpkg-query -W -f='${db:Status-Status}' kestrova 2>/dev/null || true; }
purge() {
  local state
  state=$(package_state)
  if [ -n "$state" ] && [ "$state" != not-installed ]; then
    $SUDO dpkg --purge kestrova >>"$OUT/dpkg.log" 2>&1
  fi
}
trap purge EXIT

if [ -n "$(package_state)" ] && [ "$(package_state)" != not-installed ]; then
  echo "package: removing kestrova left by an earlier run"
  purge
fi

# The README's lines for the package, as written (tests/readme/readme_commands.py lists them):
# the build, the install, and the service's settings file.
mapfile -t readme_lines < <(python3 tests/readme/readme_commands.py list package)
readme_line() {  # readme_line WORDS: the README's package line that starts with WORDS
  local line
  for line in "${readme_lines[@]}"; do
    if [[ "$line" == "$1"* ]]; then
      printf '%s\n' "$line"
      return 0
    fi
  done
  echo "package: the README has no package line that starts with: $1" >&2
  return 1
}
# Root has no sudo on a bare machine: the README's sudo then runs the command as it is.
mkdir -p "$OUT/shims"
if [ "$(id -u)" = 0 ] && ! command -v sudo >/dev/null; then
  printf '#!/bin/sh\nexec "$@"\n' >"$OUT/shims/sudo"
  chmod +x "$OUT/shims/sudo"
fi
readme_run() { PATH="$OUT/shims:$PATH" bash -c "$1"; }

# (scripts/package takes KESTROVA_BUILD from the environment.)
if ! deb=$(readme_run "$(readme_line "bash scripts/package")" 2>"$OUT/package.log" | tail -1) || [ ! -f "$deb" ]; then
  cat "$OUT/package.log"
  echo "0 passed, 1 failed"
  exit 1
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$KESTROVA_BUILD/CMakeCache.txt")
check "the package file is kestrova_${version}_$(dpkg --print-architecture).deb" \
  test "$(basename "$deb")" = "kestrova_${version}_$(dpkg --print-architecture).deb"

# No udev in a container: the maintainer scripts must still succeed. The README's install line
# names the package in build/.
install_line=$(readme_line "sudo apt install")
if [ "$(realpath "$KESTROVA_BUILD")" != "$(realpath build)" ]; then install_line="$SUDO dpkg -i '$deb'"; fi
if ! readme_run "$install_line" </dev/null >"$OUT/dpkg.log" 2>&1; then
  cat "$OUT/dpkg.log"
  echo "$passed passed, 1 failed"
  exit 1
fi
check "dpkg installs it" test "$(package_state)" = installed

# The maintainer scripts as dpkg keeps them, run in a private /run (with udev's control socket or
# without) and with stand-ins for modprobe and udevadm that log their calls and fail. Prints the
# calls; fails when the script does.
maintainer_script_calls() {  # maintainer_script_calls postinst|postrm ARGUMENT udev|no-udev
  local stubs="$OUT/stubs" calls="$OUT/calls" tool
  mkdir -p "$stubs"
  : >"$calls"
  for tool in modprobe udevadm; do
    printf '#!/bin/sh\necho "%s $*" >>"%s"\nexit 1\n' "$tool" "$calls" >"$stubs/$tool"
    chmod +x "$stubs/$tool"
  done
  $SUDO unshare --mount sh -c '
    mount -t tmpfs none /run || exit 99
    if [ "$3" = udev ]; then
      mkdir /run/udev
      python3 -c "import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])" /run/udev/control || exit 99
    fi
    PATH="$4:$PATH" sh "$1" "$2"' sh "/var/lib/dpkg/info/kestrova.$1" "$2" "$3" "$stubs" || return 1
  cat "$calls"
}
calls=$(maintainer_script_calls postinst configure udev) || calls="(failed)"
check "where udev runs, postinst loads uinput and applies the rule now, whatever those tools return" \
  test "$calls" = "modprobe uinput
udevadm control --reload-rules
udevadm trigger --subsystem-match=misc --sysname-match=uinput"
calls=$(maintainer_script_calls postinst configure no-udev && maintainer_script_calls postrm remove no-udev) ||
  calls="(failed)"
check "without udev (a container, a chroot) postinst and postrm do nothing" test -z "$calls"
calls=$(maintainer_script_calls postrm remove udev) || calls="(failed)"
check "where udev runs, postrm drops the removed rule" test "$calls" = "udevadm control --reload-rules"

field() { dpkg-query -W -f="\${$1}" kestrova; }
depends=$(field Depends)
has_dependency() { [[ ", $depends," == *", $1 "* || ", $depends," == *", $1,"* ]]; }
check "it depends on the libraries the program links (dpkg-shlibdeps)" \
  eval 'has_dependency libqt6widgets6 && has_dependency libevdev2 && has_dependency libc6'
check "it depends on the Qt platform plugins the window loads" has_dependency qt6-qpa-plugins
check "it depends on libcap2-bin, whose setcap postinst runs" has_dependency libcap2-bin
check "it has a maintainer and a section" test -n "$(field Maintainer)" -a "$(field Section)" = utils

app=io.kestrova.Kestrova
sizes=(16 24 32 48 64 128 256 512)
expected=(
  /usr/bin/kestrova
  /usr/lib/modules-load.d/kestrova.conf
  /usr/lib/systemd/user/kestrova.service
  /usr/lib/udev/rules.d/60-kestrova-uinput.rules
  /usr/share/applications/$app.desktop
  /usr/share/doc/kestrova/protocol.md
  /usr/share/metainfo/$app.metainfo.xml
)
for size in "${sizes[@]}"; do expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$app.png"); done
dpkg -L kestrova | while read -r path; do if [ -f "$path" ]; then echo "$path"; fi; done | sort >"$OUT/files"
printf '%s\n' "${expected[@]}" | sort >"$OUT/expected"
check "it holds the program and its data, nothing else (no tests, benchmarks or headers)" \
  diff -u "$OUT/expected" "$OUT/files"

# The program.
program=/usr/bin/kestrova
check "kestrova --version prints the project's version" \
  test "$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version)" = "$version"
help=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --help) && help_code=0 || help_code=$?
check "kestrova --help exits 0 and lists --headless" \
  eval '[ "$help_code" = 0 ] && grep -q -- "--headless" <<<"$help"'
readelf -d "$program" >"$OUT/dynamic"
check "the program has no RPATH or RUNPATH (nothing from the build tree)" \
  eval '! grep -qE "\((RPATH|RUNPATH)\)" "$OUT/dynamic"'
check "every library it needs is found" eval '! ldd "$program" | grep -q "not found"'
check "the program is stripped (the debug information stays in the build tree)" \
  eval '! readelf -S "$program" | grep -q "\.debug_info"'

# Port 80 without root: postinst gives the program the capability, so a user without privileges
# starts it on the browser's default port, with no note about another one.
check "postinst gives the program cap_net_bind_service (getcap)" \
  test "$(getcap "$program")" = "$program cap_net_bind_service=ep"
# An upgrade unpacks a new file without it.
$SUDO dpkg -i "$deb" >>"$OUT/dpkg.log" 2>&1 || true
check "installed again (as an upgrade would), the new file has it too" \
  test "$(getcap "$program")" = "$program cap_net_bind_service=ep"
hold_ports 80
nobody_home=$(mktemp -d)
$SUDO chown nobody:nogroup "$nobody_home"
$SUDO env -u DISPLAY -u WAYLAND_DISPLAY HOME="$nobody_home" XDG_CONFIG_HOME="$nobody_home/.config" \
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
  "$program" --headless --output log:/dev/null >"$OUT/port80.out" 2>"$OUT/port80.log" &
port80_pid=$!
for _ in $(seq 100); do
  if grep -q "^URL to use" "$OUT/port80.out" || [ ! -d "/proc/$port80_pid" ]; then break; fi
  sleep 0.1
done
# A page from 127.0.0.1:80, over bash's own TCP redirection.
port80_status=$(timeout 5 bash -c 'exec 3<>/dev/tcp/127.0.0.1/80 &&
  printf "GET /jquery.min.js HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n" >&3 && head -1 <&3' | tr -d '\r') || true
$SUDO kill -TERM "$port80_pid" 2>/dev/null || true
wait "$port80_pid" 2>/dev/null || true
$SUDO rm -rf "$nobody_home"
release_ports
cat "$OUT/port80.out" "$OUT/port80.log"
check "the installed program, run by a user without privileges, listens on port 80" \
  eval '[ "$port80_status" = "HTTP/1.1 200 OK" ] && grep -qE "^http://[^:]+$" "$OUT/port80.out" &&
        ! grep -q "needs a privilege" "$OUT/port80.out"'

# The desktop entry and the AppStream data, and what they point at.
desktop=/usr/share/applications/$app.desktop
metainfo=/usr/share/metainfo/$app.metainfo.xml
desktop-file-validate "$desktop" >"$OUT/desktop-file-validate.log" 2>&1 && desktop_code=0 || desktop_code=$?
cat "$OUT/desktop-file-validate.log"
check "desktop-file-validate accepts the desktop entry without errors or warnings" \
  eval '[ "$desktop_code" = 0 ] && ! grep -qE "(error|warning):" "$OUT/desktop-file-validate.log"'
appstreamcli validate --no-net "$metainfo" >"$OUT/appstream.log" 2>&1 && appstream_code=0 || appstream_code=$?
cat "$OUT/appstream.log"
check "appstreamcli validates the metainfo" test "$appstream_code" = 0
entry() { sed -n "s/^$1=//p" "$desktop"; }
check "the entry starts kestrova from PATH, that is /usr/bin/kestrova" \
  eval '[ "$(entry Exec)" = kestrova ] && [ -x "/usr/bin/$(entry Exec)" ]'
check "the entry's icon is named after its id" test "$(entry Icon)" = "$app"
check "the metainfo launches this desktop entry" \
  grep -qF "<launchable type=\"desktop-id\">$app.desktop</launchable>" "$metainfo"
check "the metainfo's release is the program's version, with a date" \
  grep -qE "<release version=\"$version\" date=\"[0-9]{4}-[0-9]{2}-[0-9]{2}\"" "$metainfo"
icon_sizes_ok() {
  local size file
  for size in "${sizes[@]}"; do
    file=/usr/share/icons/hicolor/${size}x${size}/apps/$app.png
    if ! file -b "$file" | grep -q "^PNG image data, $size x $size,"; then
      echo "$file: $(file -b "$file")"
      return 1
    fi
  done
}
check "each hicolor icon is a PNG of its folder's size" icon_sizes_ok

# uinput for the user at the seat, the module at boot.
rules=/usr/lib/udev/rules.d/60-kestrova-uinput.rules
check "the udev rule tags /dev/uinput for uaccess and keeps its static node" \
  grep -qFx 'KERNEL=="uinput", SUBSYSTEM=="misc", TAG+="uaccess", OPTIONS+="static_node=uinput"' "$rules"
check "the rule sorts before 73-seat-late.rules, which applies uaccess" \
  test "$(basename "$rules" | cut -d- -f1)" -lt 73
check "modules-load.d loads uinput and nothing else" \
  test "$(grep -vE '^[[:space:]]*(#|$)' /usr/lib/modules-load.d/kestrova.conf)" = uinput

# The user unit.
unit=/usr/lib/systemd/user/kestrova.service
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
check "the unit runs the installed program headless with uinput output" \
  test "$exec_start" = "$program --headless --client homebrew --output uinput --settings %h/.config/kestrova/Settings.xml"
check "the unit restarts on failure and allows real-time priority 1" \
  eval 'grep -qx "Restart=on-failure" "$unit" && grep -qx "LimitRTPRIO=1" "$unit"'
mkdir -p "$OUT/runtime" && chmod 700 "$OUT/runtime"
XDG_RUNTIME_DIR="$OUT/runtime" systemd-analyze --user verify "$unit" >"$OUT/verify.log" 2>&1 &&
  verify_code=0 || verify_code=$?
cat "$OUT/verify.log"
check "systemd-analyze verifies the unit without remarks" eval '[ "$verify_code" = 0 ] && [ ! -s "$OUT/verify.log" ]'
check "the unit is not enabled" test "$(systemctl --global is-enabled kestrova.service 2>&1)" = disabled
# The unit's command line as the user manager runs it (%h is the home folder): it gets past the
# options and the settings file, and stops at most at the missing /dev/uinput.
# The settings file comes from the README's line for the service.
home="$OUT/home"
mkdir -p "$home"
HOME="$home" readme_run "$(readme_line "mkdir -p ~/.config/kestrova")" >"$OUT/save-settings.log" 2>&1 &&
  save_code=0 || save_code=$?
check "the README's line writes the service's settings file (exit code $save_code)" \
  eval '[ "$save_code" = 0 ] && grep -q "<" "$home/.config/kestrova/Settings.xml"'
read -r -a unit_command <<<"${exec_start//%h/$home}"
HOME="$home" XDG_CONFIG_HOME="$home/.config" timeout 5 "${unit_command[@]}" >"$OUT/unit-run.log" 2>&1 &&
  unit_code=0 || unit_code=$?
cat "$OUT/unit-run.log"
check "the installed program accepts the unit's command line (exit code ${unit_code}; a bad option gives 2)" \
  eval '[ "$unit_code" != 2 ] && ! grep -q "unknown option" "$OUT/unit-run.log"'

# Removal leaves nothing behind.
trap - EXIT
purge || true
check "dpkg --purge removes it again" \
  eval '[ "$(package_state)" != installed ] && [ ! -e "$program" ] && [ ! -e "$rules" ] && [ ! -e "$unit" ]'

summary
