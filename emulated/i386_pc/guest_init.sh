#!/bin/busybox sh
# Init of the emulated 32-bit PC. Two modes, from the kernel command line:
#   conetools.mode=prepare  first boot: ldconfig, make the wine prefix, stop
#   conetools.mode=job      unpack the job tar from the second disk into a
#                           tmpfs, run its run.sh, report its exit code
# Every outcome ends in a line "CONETOOLS-PC ..." on the console and a
# power-off, so the host never waits for a guest that has given up.
bb=/bin/busybox
$bb mount -t proc proc /proc
$bb mount -t sysfs sys /sys
$bb mount -t devtmpfs dev /dev
$bb mkdir -p /dev/shm /dev/pts
$bb mount -t tmpfs shm /dev/shm
$bb mount -t tmpfs tmp /tmp
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
export HOME=/root
export WINEPREFIX=/root/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINE=/usr/lib/wine/wine

finish() {
  echo "CONETOOLS-PC $1"
  $bb sync
  $bb poweroff -f
}

mode=$($bb sed -n 's/.*conetools\.mode=\([a-z]*\).*/\1/p' /proc/cmdline)
case "$mode" in
  prepare)
    ldconfig
    # wineboot's exit code says nothing useful here; the prefix's registry
    # and DLLs say whether it was made.
    $WINE wineboot --init > /tmp/wineboot.log 2>&1
    /usr/lib/wine/wineserver -w
    if [ -e "$WINEPREFIX/system.reg" ] && [ -e "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ]; then
      finish "prepared 0"
    fi
    $bb cat /tmp/wineboot.log
    finish "prepared 1"
    ;;
  job)
    $bb mkdir -p /job
    $bb mount -t tmpfs job /job
    if ! $bb tar -xf /dev/vdb -C /job; then
      finish "exit 125 (no job on the second disk)"
    fi
    cd /job
    $bb sh ./run.sh
    finish "exit $?"
    ;;
  *)
    finish "exit 126 (unknown mode '$mode')"
    ;;
esac
