#!/bin/bash
# Checks each current-interface module against what MATLAB's own builds
# contain. The facts below were read from 441 MEX files that real MATLAB
# releases built (R2016b to R2025b, on Linux, Windows and macOS on Intel and
# Apple silicon; modules of other parties, unrelated to ours); each row says
# which files show it. Every shipped file is checked from its own bytes, so
# that no change of ours can drift from them. Prints one line per failed
# check and a closing "N passed, M failed".
# Usage: check_conformance.sh MATLAB_DIR
set -uo pipefail
matlab=$1
source "$(dirname "$0")/../scripts/checks.sh"
source "$(dirname "$0")/binary_facts.sh"

# The host operations that have a _730 form; the modules name every other
# host operation plainly (mxGetPr, mxCalloc, mxFree, mxIsClass,
# mexErrMsgIdAndTxt, ...).
wide_names='mxCreateNumericArray_730|mxGetDimensions_730|mxGetNumberOfDimensions_730'

interface_words() { python3 "$(dirname "$0")/interface_words.py" "$llvm_objdump" "$1"; }

# ---- the facts: one function a row, given a module file ----

# Every real separate-complex file built by R2018a or later stores
# 0x07300000. The only words the 441 files store are 0 (built with no
# release option), 0x07000000 (32-bit sizes), 0x07300000 and 0x08000000
# (interleaved complex).
stores_interface_730() { [ "$(interface_words "$1" | awk '{print $4}')" = 0x07300000 ]; }

# The 441 files were built by releases 0x2016b to 0x2025b.
built_by_known_release() {
  local release
  release=$(interface_words "$1" | awk '{print $2}')
  [ -n "$release" ] && [ $((release)) -ge $((0x2016b)) ] && [ $((release)) -le $((0x2025b)) ]
}

# The host operations that have a _730 form are imported by that name, the
# rest by their plain names: no _700 name, nor any other suffix, in any file
# that speaks the 64-bit interface.
names_730_or_plain() {
  local names
  case $1 in
    *.mexa64) names=$(elf_imports "$1") ;;
    *.mexw64) names=$(pe_imports x86_64-w64-mingw32-objdump "$1" | awk '{print $2}') ;;
    *) names=$(macho_imports "$1" | awk '{print $2}' | sed 's/^_//') ;;
  esac
  echo "$names" | grep -Eq "^($wide_names)\$" &&
    ! echo "$names" | grep -E '^(mex|mx)' | grep -Ev "^($wide_names)\$" | grep -q '_[0-9]'
}

# Linux: the two exports in the version node MEX, which real files define
# from the version script MEX { global: mexFunction;
# mexfilerequiredapiversion; local: *; };, and nothing else exported.
linux_exports_in_node_mex() {
  [ "$(elf_exports "$1")" = "mexFunction@@MEX mexfilerequiredapiversion@@MEX " ] &&
    [ "$(elf_version_definitions "$1")" = "MEX " ]
}

# Linux: the host's names imported without symbol versions.
linux_host_names_unversioned() {
  elf_imports "$1" | grep -Eq '^mx' && ! elf_imports "$1" | grep -E '^mex|^mx' | grep -q '@'
}

# macOS: all 211 real bundles that link libmx and libmex ask for
# compatibility version 0.0.0 of each (the version the host's own libraries
# carry), with current version 0.0.0; a loader that enforces compatibility
# versions refuses a bundle that asks for more.
macos_host_libraries_at_0() {
  local lib
  for lib in libmx libmex; do
    macho_dylibs "$1" | grep -qxF "@rpath/$lib.dylib (compatibility version 0.0.0, current version 0.0.0)" || return 1
  done
}

# macOS: the host's names bound through the two-level namespace, each to
# its own library (mx to libmx, mex to libmex), and no LC_RPATH: the host
# has its libraries loaded.
macos_two_level_no_rpath() {
  "$llvm_objdump" --macho --private-header "$1" | grep -q ' TWOLEVEL' &&
    ! "$llvm_objdump" --macho --private-headers "$1" | grep -q 'cmd LC_RPATH' &&
    ! macho_imports "$1" | grep -E ' _mex' | grep -vq '^libmex ' &&
    ! macho_imports "$1" | grep -E ' _mx' | grep -vq '^libmx '
}

# macOS: a bundle with the header flags real bundles carry.
macos_bundle_flags() {
  "$llvm_objdump" --macho --private-header "$1" | grep -Eq ' BUNDLE +[0-9]+ +[0-9]+ +NOUNDEFS DYLDLINK TWOLEVEL$'
}

# Apple silicon: an ad-hoc, linker-style signature (flags 0x20002) that
# hashes pages of 4096 bytes with SHA-256.
macos_linker_signature() {
  python3 "$(dirname "$0")/check_code_signature.py" "$1" | grep -q 'pages of 4096 bytes match the signature (flags 0x20002)'
}

# Windows: an x86-64 PE32+ DLL for the console subsystem.
windows_pe32plus_console_dll() {
  local headers
  headers=$(x86_64-w64-mingw32-objdump -p "$1")
  x86_64-w64-mingw32-objdump -f "$1" | grep -q 'file format pei-x86-64' &&
    grep -Eq '^Magic[[:space:]]+020b' <<<"$headers" && grep -Eq '^Subsystem[[:space:]]+00000003' <<<"$headers" &&
    grep -Eq '^[[:space:]]+DLL$' <<<"$headers"
}

# Windows: exactly the two exports, and the host's names imported from
# libmx.dll and libmex.dll.
windows_exports_and_host_imports() {
  [ "$(pe_exports x86_64-w64-mingw32-objdump "$1" | tr ' ' '\n' | grep -v '^$' | sort | tr '\n' ' ')" = \
    "mexFunction mexfilerequiredapiversion " ] &&
    ! pe_imports x86_64-w64-mingw32-objdump "$1" | grep -E ' mex' | grep -vq '^libmex\.dll ' &&
    ! pe_imports x86_64-w64-mingw32-objdump "$1" | grep -E ' mx' | grep -vq '^libmx\.dll '
}

# ---- the table: the files of each platform, and the rows that hold for them ----
rows_for() {  # suffix
  echo stores_interface_730 built_by_known_release names_730_or_plain
  case $1 in
    mexa64) echo linux_exports_in_node_mex linux_host_names_unversioned ;;
    mexw64) echo windows_pe32plus_console_dll windows_exports_and_host_imports ;;
    mexmaci64) echo macos_host_libraries_at_0 macos_two_level_no_rpath macos_bundle_flags ;;
    mexmaca64) echo macos_host_libraries_at_0 macos_two_level_no_rpath macos_bundle_flags macos_linker_signature ;;
  esac
}

for name in $(manifest MODULES); do
  for suffix in mexa64 mexw64 mexmaci64 mexmaca64; do
    for row in $(rows_for "$suffix"); do
      check "$name.$suffix: $row, as in MATLAB's own builds" "$row" "$matlab/$name.$suffix"
    done
  done
done
echo "conformance with MATLAB's own builds: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
