#!/bin/busybox sh
# shellcheck shell=dash
# /init of the test machine's initramfs (busybox and a few kernel modules; tests/suites/kernel.sh
# builds it). Loads the modules, mounts the host's root read-only with its own /proc, /sys, /dev
# and a tmpfs /run (the host's /tmp stays visible: a checkout may live there), mounts the results
# share at /run/results and runs /run/results/run.sh as root with TMPDIR=/run/tmp. The exit status
# goes to /run/results/status; then the machine powers off.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
exec </dev/console >/dev/console 2>&1
echo "guest: kernel $(uname -r), $(nproc) processors"

while read -r module; do
  insmod "/modules/$module.ko" || echo "guest: insmod $module failed"
done </modules/order

mkdir -p /host
# The host's files do not change during a run: let the guest cache them.
if ! mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000,cache=loose,ro hostroot /host; then
  echo "guest: cannot mount the host's root"
  poweroff -f
fi
mount -t tmpfs -o mode=755 tmpfs /host/run
mkdir -p /host/run/results /host/run/tmp /host/run/kernel-modules
chmod 1777 /host/run/tmp
if ! mount -t 9p -o trans=virtio,version=9p2000.L,msize=512000 results /host/run/results; then
  echo "guest: cannot mount the results share"
  poweroff -f
fi
mount -t proc proc /host/proc
mount -t sysfs sysfs /host/sys
mount -t devtmpfs devtmpfs /host/dev
mkdir -p /host/dev/pts /host/dev/shm
mount -t devpts devpts /host/dev/pts
mount -t tmpfs -o mode=1777 tmpfs /host/dev/shm
ip link set lo up

# Modules the checks load themselves (uinput: some cases run before it exists).
cp /modules/late/*.ko /host/run/kernel-modules/ 2>/dev/null

echo "guest: running the checks"
chroot /host /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/run/tmp TMPDIR=/run/tmp LANG=C.UTF-8 \
  /bin/sh /run/results/run.sh >/host/run/results/guest.log 2>&1
echo $? >/host/run/results/status
echo "guest: done, status $(cat /host/run/results/status)"
sync
umount /host/run/results
poweroff -f
