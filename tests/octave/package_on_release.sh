#!/bin/bash
# Installs, loads and tests the Octave package from its tarball, as a user
# does, in a minimal Debian root of another release or processor (made once,
# then reused from the cache): pkg install, pkg load, pkg test (the case
# table, the in-place and hostile checks), help and lookfor, as
# package_test.m does at home. Another processor's root runs under qemu-user.
#   --arch ARCH         the root's Debian architecture (default: this machine's)
#   --cxx LIST          the compilers to build the package with, one run each
#                       (comma-separated: g++, clang++; default g++)
#   --compare-with DIR  also compare, bit for bit, a seeded random layout of
#                       many groups projected there with the same layout
#                       projected here by the Octave modules in DIR
# Usage: package_on_release.sh [--arch ARCH] [--cxx LIST] [--compare-with DIR] SUITE TARBALL
set -euo pipefail
arch=""
compilers=g++
reference_modules=""
while [ $# -gt 2 ]; do
  case $1 in
    --arch) arch=$2 ;;
    --cxx) compilers=$2 ;;
    --compare-with) reference_modules=$(realpath "$2") ;;
    *) echo "package_on_release: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done
suite=$1
tarball=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
chroot_script=$here/../../scripts/debian_chroot.sh

packages=(octave octave-dev g++ make)
# Debian's mkoctfile passes -fopenmp, for which clang needs its OpenMP library.
case ,$compilers, in *,clang++,*) packages+=(clang libomp-dev) ;; esac
root=$(bash "$chroot_script" make ${arch:+--arch "$arch"} "$suite" "${packages[@]}")
work=/root/conetools-test-$$
scratch=$(mktemp -d)
trap 'rm -rf "$root$work" "$scratch"' EXIT
mkdir -p "$root$work"
cp "$tarball" "$here/package_test.m" "$here/random_layout.m" "$root$work/"
version=$(bash "$chroot_script" run "$root" octave-cli --no-gui --norc --quiet --eval 'printf ("\nversion=%s\n", version ())' \
          | sed -n 's/^version=//p')
if [ -n "$reference_modules" ]; then
  (cd "$scratch" && octave-cli --no-gui --norc --quiet --eval \
      "addpath('$reference_modules'); addpath('$here'); random_layout('$scratch/here.txt')")
fi
nm=$(bash "$here/../../scripts/llvm_tool.sh" llvm-nm)
status=0
for compiler in ${compilers//,/ }; do
  echo "Debian $suite${arch:+ $arch}, Octave $version, $compiler"
  rm -f "$root$work/layout.txt"
  # mkoctfile compiles and links with the compiler these name.
  bash "$chroot_script" run "$root" env HOME=/root CXX="$compiler" DL_LD="$compiler" \
      bash -c 'cd "$0" && exec "$@"' "$work" \
      octave-cli --no-gui --norc --quiet "$work/package_test.m" "$work/$(basename "$tarball")" "$work/scratch" \
      ${reference_modules:+"$work/layout.txt"} || status=1
  # The projections as built carry the widest target of the root's
  # processor family, which the calls take: NEON on 64-bit ARM, AVX-512 (with
  # SSE2 and AVX2) on x86-64, the scalar code elsewhere. A target's blocks
  # are functions of its own (never inlined), named in its namespace.
  case ${arch:-$(dpkg --print-architecture)} in
    arm64) target=neon ;;
    amd64) target=avx512 ;;
    *) target="" ;;
  esac
  for module in boxclamp ballshrink; do
    built=$(find "$root$work/scratch" -name "$module.mex" | head -n 1)
    symbols=$([ -n "$built" ] && "$nm" -C "$built" || true)
    if [ -n "$target" ] && grep -q "::$target::projectBlocksOf<" <<< "$symbols"; then
      echo "$module: the $target target built in"
    elif [ -z "$target" ] && [ -n "$built" ] && ! grep -qE '::(sse2|avx2|avx512|neon)::' <<< "$symbols"; then
      echo "$module: the scalar code, no lanes"
    else
      echo "FAIL $module: not the ${target:-scalar} target in ${built:-the installed package}"
      status=1
    fi
  done
  if [ -n "$reference_modules" ]; then
    words=$(wc -l < "$scratch/here.txt")
    if [ -s "$root$work/layout.txt" ] && cmp -s "$scratch/here.txt" "$root$work/layout.txt"; then
      echo "random layout: the same $words words as here"
    else
      # Word by word, in place: both list the same words in the same order.
      differing=$(paste -d ' ' "$scratch/here.txt" "$root$work/layout.txt" 2>/dev/null | awk '$1 != $2' | wc -l)
      echo "FAIL random layout: $differing of $words words differ from here"
      status=1
    fi
  fi
done
exit $status
