#!/bin/bash
# Runs the README's two commands, "make test" and "make demo", for the whole
# project on a fresh Debian 13: a new minimal chroot with only make and git,
# a clone of this repository's HEAD in it, and everything else installed by
# the project's own set-up. The cache folder (chroots of other releases, the
# emulated PC) is shared with the host, so only what is new to Debian 13 is
# fetched. Needs root. Usage: test_on_debian13.sh
set -euo pipefail
here=$(dirname "$(realpath "$0")")
project=$(realpath "$here/..")
root=$(mktemp -d /var/tmp/conetools-debian13.XXXXXX)
trap 'rm -rf "$root"' EXIT
start=$(date +%s)
bash "$here/debian_chroot.sh" make-fresh trixie "$root/system" make git
git clone --quiet --no-local "$project" "$root/system/root/conetools"
echo "test-debian13: $(sed -n 's/^VERSION=//p' "$root/system/etc/os-release"), set up in $(( $(date +%s) - start )) s"
bash "$here/debian_chroot.sh" run --share-cache "$root/system" env HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c 'cd /root/conetools && make test && make demo'
echo "test-debian13: make test and make demo passed on Debian 13 in $(( $(date +%s) - start )) s"
