#!/bin/bash
# Lets this machine run programs of another processor through qemu-user:
# registers, once, the kernel's binfmt_misc entry that Debian's
# qemu-user-static describes for that processor, with the interpreter opened
# at registration (flag F), so that it also works inside a chroot. Does
# nothing for a processor this machine runs itself. Needs root.
# Usage: register_binfmt.sh DEBIAN_ARCH
set -euo pipefail
case $1 in
  amd64 | i386) exit 0 ;;
  arm64) cpu=aarch64 ;;
  armhf | armel) cpu=arm ;;
  ppc64el) cpu=ppc64le ;;
  s390x) cpu=s390x ;;
  *) echo "register_binfmt: no emulator known for $1" >&2; exit 1 ;;
esac
[ "$(uname -m)" = "$cpu" ] && exit 0
binfmt=/proc/sys/fs/binfmt_misc
[ -e "$binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$binfmt"
[ -e "$binfmt/qemu-$cpu" ] && exit 0
entry=/usr/lib/binfmt.d/qemu-$cpu.conf
if [ ! -e "$entry" ]; then
  echo "register_binfmt: no $entry (Debian package qemu-user-static)" >&2
  exit 1
fi
# The entry as Debian writes it, with F among its flags.
line=$(grep -v '^#' "$entry" | head -n 1)
flags=${line##*:}
case $flags in *F*) ;; *) line="${line}F" ;; esac
printf '%s' "$line" > "$binfmt/register" 2>/dev/null || [ -e "$binfmt/qemu-$cpu" ]
