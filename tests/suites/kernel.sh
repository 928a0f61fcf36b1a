#!/usr/bin/env bash
# The uinput devices under a real Linux kernel: boots Debian's own kernel (/boot/vmlinuz-*) once
# under QEMU, with a small initramfs that mounts this machine's root read-only, and runs
# tests/kernel/device_checks.py there as root: the program's keyboard and mouse, joystick and pads
# read back through evdev and SDL2. Arguments name cases to run (default: all of them).
#   KESTROVA_BUILD=DIR               the program's build folder (default build)
#   KESTROVA_KERNEL_TIMEOUT=SECONDS  bound of the whole machine run (default 900)
set -euo pipefail
cd "$(dirname "$0")/../.."
ROOT=$(pwd -P)
BUILD="${KESTROVA_BUILD:-build}"
TIMEOUT="${KESTROVA_KERNEL_TIMEOUT:-900}"

if [ "${KESTROVA_SKIP_SETUP:-}" != 1 ]; then bash scripts/setup >/dev/null; fi

give_up() {
  echo "kernel: $*"
  echo "0 passed, 1 failed"
  exit 1
}
staging=""
qemu=""
cleanup() {
  if [ -n "$qemu" ] && kill -0 "$qemu" 2>/dev/null; then
    kill "$qemu" 2>/dev/null || true
    wait "$qemu" 2>/dev/null || true
  fi
  if [ -n "$staging" ]; then rm -rf "$staging"; fi
}
trap cleanup EXIT

# --- the program and the SDL reader --------------------------------------------------------------
# One build at a time in the build folder (the suites of scripts/test run side by side).
mkdir -p "$BUILD"
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  flock -o "$BUILD" cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
flock -o "$BUILD" cmake --build "$BUILD" --target kestrova >/dev/null
BUILD=$(cd "$BUILD" && pwd -P)
OUT="$BUILD/kernel-suite"
rm -rf "$OUT"
mkdir -p "$OUT/results"
# shellcheck disable=SC2046  # pkg-config prints several words
cc -O1 -Wall -Wextra -o "$OUT/sdl_pad_reader" tests/kernel/sdl_pad_reader.c $(pkg-config --cflags --libs sdl2) ||
  give_up "cannot build the SDL reader (libsdl2-dev)"

# --- the kernel and its modules -------------------------------------------------------------------
kernel=""
version=""
while read -r image; do
  candidate=${image#/boot/vmlinuz-}
  if [ -r "$image" ] && [ -f "/lib/modules/$candidate/modules.dep" ]; then
    kernel=$image
    version=$candidate
    break
  fi
done < <(printf '%s\n' /boot/vmlinuz-* | sort -rV)
[ -n "$kernel" ] || give_up "no readable /boot/vmlinuz-* with its modules (install linux-image-amd64)"
modules_dir="/lib/modules/$version"
# Loaded at boot, their dependencies first; uinput is left to the checks (some run before it).
BOOT_MODULES="virtio_pci 9pnet_virtio 9p evdev joydev"
LATE_MODULES="uinput"

module_path() {  # a module's name -> its path in modules.dep; empty when built in or missing
  awk -F: -v name="${1//-/_}" '{
    base = $1; sub(/.*\//, "", base); sub(/\.ko(\.(xz|zst|gz))?$/, "", base); gsub(/-/, "_", base)
    if (base == name) { print $1; exit }
  }' "$modules_dir/modules.dep"
}
built_in() {
  grep -qE "/${1//_/[-_]}\.ko$" "$modules_dir/modules.builtin" 2>/dev/null
}
dependencies_of() {  # a path of modules.dep -> the paths it needs
  awk -F: -v p="$1" '$1 == p { print $2; exit }' "$modules_dir/modules.dep" | tr ' ' '\n' | sed '/^$/d'
}
declare -A listed=()
ordered=()
add_with_dependencies() {
  local path=$1 dependency
  [ -n "${listed[$path]:-}" ] && return
  listed[$path]=1
  while read -r dependency; do add_with_dependencies "$dependency"; done < <(dependencies_of "$path")
  ordered+=("$path")
}
late_paths=()
for name in $BOOT_MODULES $LATE_MODULES; do
  path=$(module_path "$name")
  if [ -z "$path" ]; then
    built_in "$name" && continue
    give_up "kernel $version has no module $name"
  fi
  if [[ " $LATE_MODULES " == *" $name "* ]]; then
    late_paths+=("$path")
    while read -r dependency; do add_with_dependencies "$dependency"; done < <(dependencies_of "$path")
  else
    add_with_dependencies "$path"
  fi
done

# --- the initramfs, cached by kernel, modules, busybox and init script ----------------------------
cache="${XDG_CACHE_HOME:-$HOME/.cache}/kestrova/kernel-initramfs"
key=$( (
  echo "$version $BOOT_MODULES / $LATE_MODULES"
  for path in "${ordered[@]}" "${late_paths[@]}"; do stat -c '%n %s %Y' "$modules_dir/$path"; done
  stat -c '%n %s %Y' /bin/busybox
  cat tests/kernel/guest_init.sh
) | sha256sum | cut -c1-16)
initramfs="$cache/$version-$key.cpio.gz"
uncompressed_copy() {  # a path of modules.dep, the destination
  case "$1" in
    *.ko.xz) xz -dc "$modules_dir/$1" >"$2" ;;
    *.ko.zst) zstd -qdc "$modules_dir/$1" >"$2" ;;
    *.ko.gz) gzip -dc "$modules_dir/$1" >"$2" ;;
    *) cp "$modules_dir/$1" "$2" ;;
  esac
}
module_name() {
  local base=${1##*/}
  echo "${base%%.ko*}"
}
if [ ! -s "$initramfs" ]; then
  # The initramfs has no libraries: busybox must be the static one.
  [[ "$(ldd /bin/busybox 2>&1 || true)" == *"not a dynamic executable"* ]] ||
    give_up "/bin/busybox is not static (busybox-static)"
  mkdir -p "$cache"
  staging=$(mktemp -d)
  mkdir -p "$staging"/{bin,dev,proc,sys,host,modules/late}
  cp /bin/busybox "$staging/bin/busybox"
  cp tests/kernel/guest_init.sh "$staging/init"
  chmod 755 "$staging/init"
  touch "$staging/modules/order"
  for path in "${ordered[@]}"; do
    uncompressed_copy "$path" "$staging/modules/$(module_name "$path").ko"
    module_name "$path" >>"$staging/modules/order"
  done
  for path in "${late_paths[@]}"; do uncompressed_copy "$path" "$staging/modules/late/$(module_name "$path").ko"; done
  (cd "$staging" && find . | busybox cpio -o -H newc -R 0:0 2>/dev/null | gzip -1) >"$initramfs.part"
  mv "$initramfs.part" "$initramfs"
  rm -rf "$staging"
  staging=""
fi

# --- one boot ---------------------------------------------------------------------------------------
# What the machine runs, through the results share; the checks end a minute before the machine.
case_args=""
for name in "$@"; do case_args="$case_args '$name'"; done
cat >"$OUT/results/run.sh" <<EOF
cd '$ROOT'
exec timeout -k 10 $((TIMEOUT > 120 ? TIMEOUT - 60 : TIMEOUT / 2)) /usr/bin/python3 -u tests/kernel/device_checks.py \\
  --program '$BUILD/src/kestrova' --sdl-reader '$OUT/sdl_pad_reader' --results /run/results $case_args
EOF
# KVM when it works: on some virtual machines /dev/kvm opens but a guest never runs (nested
# virtualisation without support), so a short boot without a root must print before we trust it.
accel=tcg
if [ -w /dev/kvm ]; then
  probe="$OUT/kvm-probe.log"
  rm -f "$probe"
  timeout -k 2 15 qemu-system-x86_64 -machine q35 -accel kvm -m 256 -smp 1 -display none -no-reboot \
    -monitor none -serial "file:$probe" -kernel "$kernel" -append "console=ttyS0 panic=-1" \
    </dev/null >/dev/null 2>&1 || true
  if [ -s "$probe" ]; then accel=kvm; else echo "kernel: KVM is there but runs no guest; using TCG"; fi
fi
console="$OUT/console.log"
started=$(date +%s)
echo "kernel: booting $kernel ($accel)"
timeout -k 5 "$TIMEOUT" qemu-system-x86_64 -machine q35 -accel "$accel" -m 1536 -smp 2 \
  -display none -no-reboot -monitor none -serial "file:$console" \
  -kernel "$kernel" -initrd "$initramfs" -append "console=ttyS0 panic=1 quiet" \
  -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
  -virtfs "local,path=$OUT/results,mount_tag=results,security_model=none" \
  </dev/null >"$OUT/qemu.log" 2>&1 &
qemu=$!
qemu_status=0
wait "$qemu" || qemu_status=$?
qemu=""
echo "kernel: the machine ran $(($(date +%s) - started)) s"

results="$OUT/results"
[ -f "$results/guest.log" ] && cat "$results/guest.log"
summary=$(grep -E '^[0-9]+ passed, [0-9]+ failed$' "$results/guest.log" 2>/dev/null | tail -1 || true)
status=$(cat "$results/status" 2>/dev/null || true)
if [ -z "$summary" ] || [ "$status" != 0 ]; then
  if [ -z "$status" ]; then
    echo "kernel: the machine never reported (QEMU ended with status $qemu_status); its console:"
  else
    echo "kernel: the checks ended with status $status; the machine's console:"
  fi
  cat "$console" 2>/dev/null || true
  cat "$OUT/qemu.log" 2>/dev/null || true
fi
if [ -z "$summary" ]; then
  # The checks that did report, and one failure for the run that ended early.
  passed=$(grep -c '^ok: ' "$results/guest.log" 2>/dev/null || true)
  failed=$(grep -c '^FAILED: ' "$results/guest.log" 2>/dev/null || true)
  echo "${passed:-0} passed, $((${failed:-0} + 1)) failed"
  exit 1
fi
echo "$summary"
[ "$status" = 0 ] && [ "$(echo "$summary" | awk '{print $3}')" = 0 ]
