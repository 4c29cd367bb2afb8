#!/bin/bash
# An emulated 32-bit x86 PC (qemu-system-i386, software emulation) running
# Debian 12's i386 kernel with wine, for running the 32-bit Windows builds on
# machines whose kernels execute no 32-bit program.
#   pc.sh image          makes the PC's disk, kernel and initrd once (cached)
#                        and prints the folder that holds them
#   pc.sh run JOB_DIR    boots the PC with JOB_DIR (a run.sh and what it
#                        needs) on a second disk, runs it, prints what it
#                        printed and exits with its exit code
# The image lives in the cache folder ($CONETOOLS_CACHE, by default
# /var/cache/conetools), named by a hash of its recipe (make_image.sh and the
# two init scripts), so later runs and CI on the same machine reuse it.
# Making it needs root; running it does not.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
cache=${CONETOOLS_CACHE:-/var/cache/conetools}
boot_seconds=${CONETOOLS_PC_TIMEOUT:-600}

key=$(cat "$here"/make_image.sh "$here"/guest_init.sh "$here"/initrd_init.sh | sha256sum | cut -c1-12)
image_dir=$cache/i386-pc-$key

source "$here/make_image.sh"
source "$here/../pc_report.sh"

boot() {  # mode, extra qemu arguments...
  local mode=$1 disk_options=$2
  shift 2
  timeout --kill-after=10 "$boot_seconds" qemu-system-i386 -M pc -cpu max,smap=off -smp 1 -accel tcg -m 1024 \
      -nodefaults -display none -serial stdio -monitor none -no-reboot \
      -kernel "$image_dir/vmlinuz" -initrd "$image_dir/initrd.img" \
      -append "console=ttyS0 quiet panic=-1 conetools.mode=$mode" \
      -drive "file=$image_dir/root.img,format=raw,if=virtio,$disk_options" "$@" < /dev/null
}

ensure_image() {
  mkdir -p "$cache"
  (
    flock 9
    [ -e "$image_dir/root.img" ] || make_image
  ) 9> "$cache/.i386-pc.lock"
}

run_job() {
  local job
  job=$(realpath "$1")
  [ -e "$job/run.sh" ] || { echo "pc.sh: $job has no run.sh" >&2; exit 2; }
  ensure_image >&2
  local tarball
  tarball=$(mktemp --suffix=.tar)
  trap 'rm -f "$tarball"' RETURN
  tar -cf "$tarball" -C "$job" .
  local console status=0
  console=$(boot job snapshot=on -drive "file=$tarball,format=raw,if=virtio,readonly=on" | tr -d '\r') || true
  pc_report "$console" "$boot_seconds" '^\[ *[0-9]*\.[0-9]*\] reboot: ' || status=$?
  return "$status"
}

case "${1:-}" in
  image) ensure_image >&2; echo "$image_dir" ;;
  run) shift; run_job "$@" ;;
  *) echo "usage: pc.sh image | run JOB_DIR" >&2; exit 2 ;;
esac
