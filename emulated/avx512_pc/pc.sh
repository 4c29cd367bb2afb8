#!/bin/bash
# An emulated x86-64 PC whose processor has AVX-512 (Bochs, a Skylake-X
# model, software emulation), running Debian 13's kernel, for testing the
# AVX-512 paths on machines whose processors lack them.
#   pc.sh run JOB_DIR   boots the PC with JOB_DIR (a run.sh and the static
#                       programs and files it needs) as /job in its initrd,
#                       runs run.sh there, prints what it printed and exits
#                       with its exit code
# Bochs, the kernel and the boot loader come from a Debian 13 chroot
# (scripts/debian_chroot.sh, cached: the first run makes it, in a few
# minutes). Debian 12's Bochs cannot run it: the kernel turns off AVX, as
# that Bochs reports a wrong size of the AVX-512 register state. Needs root.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
timeout_seconds=${CONETOOLS_PC_TIMEOUT:-1800}
[ "${1:-}" = run ] && [ $# -eq 2 ] || { echo "usage: pc.sh run JOB_DIR" >&2; exit 2; }
job=$(realpath "$2")
[ -e "$job/run.sh" ] || { echo "pc.sh: $job has no run.sh" >&2; exit 2; }

chroot_script=$here/../../scripts/debian_chroot.sh
root=$(bash "$chroot_script" make trixie bochs bochsbios vgabios linux-image-amd64 isolinux syslinux-common \
           xorriso busybox-static cpio)
work=$(mktemp -d "$root/tmp/avx512-pc.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/initrd/bin" "$work/initrd/proc" "$work/iso/isolinux"
cp -a "$job" "$work/initrd/job"
install -m 755 "$here/init.sh" "$work/initrd/init"
# hpet=disable and tsc=unstable: the emulated timers are not calibrated, and
# the kernel waits on them otherwise.
cat > "$work/iso/isolinux/isolinux.cfg" <<'CFG'
default linux
prompt 0
label linux
  kernel /vmlinuz
  append initrd=/initrd.img console=ttyS0 quiet panic=-1 hpet=disable tsc=unstable
CFG
inside=${work#"$root"}
# The emulated clock is not tied to real time (sync=none, the fastest): times
# that programs print inside are not real ones.
cat > "$work/bochsrc" <<RC
megs: 1024
cpu: model=corei7_skylake_x, count=1
romimage: file=/usr/share/bochs/BIOS-bochs-latest
vgaromimage: file=/usr/share/bochs/VGABIOS-lgpl-latest
ata0-master: type=cdrom, path=$inside/boot.iso, status=inserted
boot: cdrom
com1: enabled=1, mode=file, dev=$inside/console.log
display_library: rfb, options="timeout=0"
log: $inside/bochs.log
panic: action=fatal
clock: sync=none
RC
# Bochs starts in its debugger: continue, and quit when the PC powers off.
printf 'c\nquit\n' > "$work/debugger"
# Its display is a VNC server: it runs without a network of its own
# (unshare --net), so that nothing outside can reach it.
bash "$chroot_script" run "$root" bash -c '
  set -e
  cd "$1"
  cp /bin/busybox initrd/bin/busybox
  (cd initrd && find . | cpio -o -H newc --quiet | gzip -1) > iso/initrd.img
  cp "$(ls /boot/vmlinuz-* | head -n 1)" iso/vmlinuz
  cp /usr/lib/ISOLINUX/isolinux.bin /usr/lib/syslinux/modules/bios/ldlinux.c32 iso/isolinux/
  # xorriso prints its banner even when quiet: its messages only on failure.
  xorriso -as mkisofs -quiet -o boot.iso -b isolinux/isolinux.bin -c isolinux/boot.cat \
      -no-emul-boot -boot-load-size 4 -boot-info-table iso 2> xorriso.log || { cat xorriso.log >&2; exit 1; }
  timeout --kill-after=10 "$2" unshare --net bochs-bin -q -f bochsrc -rc debugger < /dev/null > bochs.out 2>&1 || true
' pc "$inside" "$timeout_seconds"

console=$(tr -d '\r' < "$work/console.log" 2>/dev/null || true)
source "$here/../pc_report.sh"
status=0
pc_report "$console" "$timeout_seconds" '^\[ *[0-9]*\.[0-9]*\] ' || status=$?
if [ "$status" -eq 124 ]; then
  tail -n 5 "$work/bochs.out" >&2 || true
fi
exit "$status"
