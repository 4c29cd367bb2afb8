#!/bin/bash
# Installs, loads and tests the Octave package on the Octave of another Debian
# release, in a minimal chroot of that release (made once, then reused from
# the cache): pkg install, pkg load, pkg test (the case table, the in-place
# and hostile checks), help and lookfor, as package_test.m does at home.
# Usage: package_on_release.sh SUITE TARBALL
set -euo pipefail
suite=$1
tarball=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
chroot_script=$here/../../scripts/debian_chroot.sh

root=$(bash "$chroot_script" make "$suite" octave octave-dev g++ make)
work=/root/conetools-test-$$
trap 'rm -rf "$root$work"' EXIT
mkdir -p "$root$work"
cp "$tarball" "$here/package_test.m" "$root$work/"
version=$(bash "$chroot_script" run "$root" octave-cli --no-gui --norc --quiet --eval 'printf ("\nversion=%s\n", version ())' \
          | sed -n 's/^version=//p')
echo "Debian $suite, Octave $version"
bash "$chroot_script" run "$root" env HOME=/root bash -c 'cd "$0" && exec "$@"' "$work" \
    octave-cli --no-gui --norc --quiet "$work/package_test.m" "$work/$(basename "$tarball")" "$work/scratch"
