#!/bin/bash
# Minimal Debian chroots of other releases, for testing the project there.
#   debian_chroot.sh make SUITE PACKAGE...   makes (once) and prints the chroot
#   debian_chroot.sh run DIR COMMAND...      runs COMMAND inside it
# A chroot is made from this machine's own Debian mirror and kept in the cache
# folder ($CONETOOLS_CACHE, by default /var/cache/conetools), named by the
# suite, the packages and this script, so later runs and CI on the same
# machine reuse it. Needs root.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
cache=${CONETOOLS_CACHE:-/var/cache/conetools}

make_chroot() {
  local suite=$1
  shift
  local packages
  packages=$(IFS=,; echo "$*")
  local key
  key=$( { echo "$suite $packages"; cat "$0"; } | sha256sum | cut -c1-12)
  local dir=$cache/chroot-$suite-$key
  mkdir -p "$cache"
  (
    flock 9
    if [ ! -e "$dir/.complete" ]; then
      local archive
      archive=$(bash "$here/debian_archive.sh")
      echo "debian_chroot: making $suite with $packages from $archive into $dir" >&2
      rm -rf "$dir" "$dir.partial"
      # Check-Valid-Until is off so that a mirror pinned to a snapshot of the
      # archive still serves the release.
      mmdebstrap --variant=apt --mode=root --include="$packages" \
          --aptopt='Acquire::Check-Valid-Until "false"' \
          --dpkgopt='path-exclude=/usr/share/doc/*' --dpkgopt='path-exclude=/usr/share/man/*' \
          "$suite" "$dir.partial" "deb $archive $suite main" >&2
      touch "$dir.partial/.complete"
      mv "$dir.partial" "$dir"
    fi
  ) 9> "$cache/.chroot-$suite.lock"
  echo "$dir"
}

run_in_chroot() {
  local dir=$1
  shift
  # A private mount namespace: /proc, /dev and a fresh /tmp exist only for
  # this command and vanish with it, whatever happens inside.
  unshare --mount --propagation private -- bash -c '
    dir=$1; shift
    mount -t proc proc "$dir/proc"
    mount --rbind /dev "$dir/dev"
    exec chroot "$dir" "$@"' run "$dir" "$@"
}

case "${1:-}" in
  make) shift; make_chroot "$@" ;;
  run) shift; run_in_chroot "$@" ;;
  *) echo "usage: debian_chroot.sh make SUITE PACKAGE... | run DIR COMMAND..." >&2; exit 2 ;;
esac
