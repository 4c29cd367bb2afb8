#!/bin/bash
# Minimal Debian chroots of other releases and processors, for testing the
# project there.
#   debian_chroot.sh make [--arch ARCH] SUITE PACKAGE...
#                                            makes (once) and prints the chroot,
#                                            of this machine's processor or of
#                                            Debian architecture ARCH (another
#                                            processor's runs under qemu-user)
#   debian_chroot.sh make-fresh SUITE DIR PACKAGE...
#                                            makes one in DIR, not cached
#   debian_chroot.sh run [--share-cache] DIR COMMAND...
#                                            runs COMMAND inside it; with
#                                            --share-cache the cache folder
#                                            is seen inside too
# A chroot is made from this machine's own Debian mirror and kept in the cache
# folder ($CONETOOLS_CACHE, by default /var/cache/conetools), named by the
# suite, the packages and the bootstrap step, so later runs and CI on the
# same machine reuse it. Needs root.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
cache=${CONETOOLS_CACHE:-/var/cache/conetools}

bootstrap() {  # suite, dir, packages (comma-separated)[, architecture]
  local archive
  archive=$(bash "$here/debian_archive.sh")
  echo "debian_chroot: making $1${4:+ for $4} with $3 from $archive into $2" >&2
  # Check-Valid-Until is off so that a mirror pinned to a snapshot of the
  # archive still serves the release.
  mmdebstrap --variant=apt --mode=root --include="$3" ${4:+--architectures="$4"} \
      --aptopt='Acquire::Check-Valid-Until "false"' \
      --dpkgopt='path-exclude=/usr/share/doc/*' --dpkgopt='path-exclude=/usr/share/man/*' \
      "$1" "$2" "deb $archive $1 main" >&2
}

make_chroot() {
  local arch=""
  if [ "$1" = --arch ]; then
    arch=$2
    shift 2
    [ "$arch" = "$(dpkg --print-architecture)" ] && arch=""
  fi
  local suite=$1
  shift
  local packages
  packages=$(IFS=,; echo "$*")
  local key
  # Named by what goes into it: the suite, the processor, the packages and
  # the bootstrap step, so that other changes to this script keep the cached
  # chroots.
  key=$( { echo "$suite${arch:+ $arch} $packages"; declare -f bootstrap; } | sha256sum | cut -c1-12)
  local dir=$cache/chroot-$suite${arch:+-$arch}-$key
  mkdir -p "$cache"
  # Another processor's programs, the chroot's own among them, run under
  # qemu-user.
  [ -z "$arch" ] || bash "$here/register_binfmt.sh" "$arch"
  (
    flock 9
    if [ ! -e "$dir/.complete" ]; then
      rm -rf "$dir" "$dir.partial"
      bootstrap "$suite" "$dir.partial" "$packages" "$arch"
      touch "$dir.partial/.complete"
      mv "$dir.partial" "$dir"
    fi
  ) 9> "$cache/.chroot-$suite${arch:+-$arch}.lock"
  echo "$dir"
}

run_in_chroot() {
  local share=""
  if [ "$1" = --share-cache ]; then
    share=$cache
    mkdir -p "$share"
    shift
  fi
  local dir=$1
  shift
  # A private mount namespace: /proc, /dev (and the cache) exist inside only
  # for this command and vanish with it, whatever happens inside.
  unshare --mount --propagation private -- bash -c '
    dir=$1; share=$2; shift 2
    # The root a mount of its own, so that a chroot inside this one can
    # make its own mounts private in turn.
    mount --bind "$dir" "$dir"
    mount -t proc proc "$dir/proc"
    mount --rbind /dev "$dir/dev"
    mount -t sysfs sys "$dir/sys"
    if [ -n "$share" ]; then
      mkdir -p "$dir$share"
      mount --bind "$share" "$dir$share"
    fi
    exec chroot "$dir" "$@"' run "$dir" "$share" "$@"
}

case "${1:-}" in
  make) shift; make_chroot "$@" ;;
  make-fresh) shift; suite=$1 dir=$2; shift 2; bootstrap "$suite" "$dir" "$(IFS=,; echo "$*")" ;;
  run) shift; run_in_chroot "$@" ;;
  *) echo "usage: debian_chroot.sh make SUITE PACKAGE... | make-fresh SUITE DIR PACKAGE... | run [--share-cache] DIR COMMAND..." >&2; exit 2 ;;
esac
