#!/bin/bash
# Writes the toolbox's Contents.m, which MATLAB's `help conetools` and `ver`
# (and Octave's `help conetools`) read: the toolbox's name, its version and
# date as the package's DESCRIPTION gives them, its title, and one line per
# function with the summary line of the function's help text.
# Usage: write_contents.sh SOURCE_DIR OUTPUT
set -euo pipefail
src=$(realpath "$1")
field() { sed -n "s/^$1: //p" "$src/package/DESCRIPTION"; }
version=$(field Version)
# MATLAB writes the date as 16-Dec-2026.
date=$(LC_ALL=C date -u -d "$(field Date)" +%d-%b-%Y)
summary() {  # help file: its first comment line less the function's name
  grep -m 1 '^%' "$1" | sed -E 's/^% *[A-Z_0-9]+ +//'
}
{
  echo "% conetools"
  echo "% Version $version $date"
  echo "%"
  echo "% $(field Title)."
  echo "%"
  echo "% Functions"
  for module in $(sed -n 's/^MODULES = //p' "$src/modules.mk"); do
    printf '%%   %-18s - %s\n' "$module" "$(summary "$src/help/$module.m")"
  done
  echo "%"
  echo "% Checking this installation"
  printf '%%   %-18s - %s\n' conetools_selftest "$(summary "$src/selftest/conetools_selftest.m")"
} > "$2"
