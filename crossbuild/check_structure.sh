#!/bin/bash
# Checks what each cross-built deliverable exports, imports and is built for, and
# that no x87 instruction computes in the x86 builds. Prints one line per
# failed check and a closing "N passed, M failed".
# Usage: check_structure.sh LEGACY_DIR MATLAB_DIR
#        check_structure.sh --current MATLAB_DIR   (the current-interface modules only)
set -uo pipefail
legacy=true
if [ "$1" = --current ]; then
  legacy=false
  shift
  dist=
  matlab=$1
else
  dist=$1
  matlab=$2
fi
source "$(dirname "$0")/../scripts/checks.sh"
source "$(dirname "$0")/binary_facts.sh"

legacy_checks() {
for name in boxclamp ballshrink; do
  elf=$dist/$name.mexglx
  check "$name.mexglx is a 32-bit x86 ELF shared object" elf_is "$elf" ELF32 80386
  exports=$(elf_exports "$elf")
  check "$name.mexglx exports exactly mexFunction and mexVersion in node MEX (got: $exports)" \
    same "$exports" "mexFunction@@MEX mexVersion@@MEX "
  needed=$(elf_needed "$elf")
  expected=$( (printf '%s\n' libmat.so libmex.so libmx.so
               for lib in $(manifest "${name}_LEGACY_LIBS"); do echo "lib$lib.so.6"; done) | sort | tr '\n' ' ')
  check "$name.mexglx links the host libraries (got: $needed)" same "$needed" "$expected"
  check "$name.mexglx computes without x87" no_x87 objdump "$elf"

  pe=$dist/$name.mexw32
  check "$name.mexw32 is a 32-bit x86 Windows DLL" \
    bash -c "i686-w64-mingw32-objdump -f '$pe' | grep -q 'file format pei-i386' && i686-w64-mingw32-objdump -p '$pe' | grep -Eq '^[[:space:]]+DLL$'"
  exports=$(pe_exports i686-w64-mingw32-objdump "$pe")
  ordinal=$(i686-w64-mingw32-objdump -p "$pe" | sed -n 's/^Ordinal Base[^0-9]*\([0-9]*\)/\1/p')
  check "$name.mexw32 exports only _mexFunction, ordinal 1 (got: $exports, base $ordinal)" \
    same "$exports/$ordinal" "_mexFunction /1"
  imports=$(i686-w64-mingw32-objdump -p "$pe" | sed -n 's/.*DLL Name: //p' | sort | tr '\n' ' ')
  check "$name.mexw32 imports from the host libraries only (got: $imports)" same "$imports" "libmex.dll libmx.dll "
  check "$name.mexw32 computes without x87" no_x87 i686-w64-mingw32-objdump "$pe"
done

macho=$dist/pairstash.mexmaci64
check "pairstash.mexmaci64 is an x86-64 Mach-O bundle" \
  bash -c "'$llvm_objdump' --macho --private-header '$macho' | grep -Eq 'X86_64.*BUNDLE'"
exports=$("$llvm_objdump" --macho --exports-trie "$macho" | awk '/^0x/ {print $2}' | tr '\n' ' ')
check "pairstash.mexmaci64 exports only _mexFunction (got: $exports)" same "$exports" "_mexFunction "
dylibs=$("$llvm_objdump" --macho --dylibs-used "$macho" | tail -n +2 | awk '{print $1}' | tr '\n' ' ')
check "pairstash.mexmaci64 loads the host libraries beside it (got: $dylibs)" same "$dylibs" \
  "@loader_path/libmx.dylib @loader_path/libmex.dylib @loader_path/libmat.dylib /usr/lib/libSystem.B.dylib "

}

# The current-interface modules load into a host process that brings its own
# C++ runtime and other modules: each must need nothing but the host's
# libraries and the C library (no C++ runtime, GLIBC 2.17 at most), and
# export nothing but its two entries. The macOS bundles name the host's
# libraries as the host has them loaded (@rpath), run on macOS 11 and later,
# and on Apple silicon carry a signature that matches the file.
current_checks() {
  local name elf pe exports needed newest imports
  for name in $(manifest MODULES); do
    elf=$matlab/$name.mexa64
    check "$name.mexa64 is an x86-64 ELF shared object" elf_is "$elf" ELF64 X86-64
    exports=$(elf_exports "$elf")
    check "$name.mexa64 exports exactly mexFunction and mexfilerequiredapiversion in node MEX (got: $exports)" \
      same "$exports" "mexFunction@@MEX mexfilerequiredapiversion@@MEX "
    needed=$(elf_needed "$elf")
    check "$name.mexa64 needs only the host's libraries and the C library (got: $needed)" \
      bash -c "! echo '$needed' | tr ' ' '\n' | grep -v '^\$' | grep -Evq '^(libmx\.so|libmex\.so|libmat\.so|libc\.so\.6|libm\.so\.6)\$'"
    newest=$(objdump -T "$elf" | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -V | tail -n 1)
    check "$name.mexa64 requires GLIBC 2.17 at most (newest: ${newest:-none})" \
      bash -c "[ -z '$newest' ] || [ \"\$(printf '%s\n' '$newest' 2.17 | sort -V | tail -n 1)\" = 2.17 ]"
    check "$name.mexa64 computes without x87" no_x87 objdump "$elf"

    pe=$matlab/$name.mexw64
    check "$name.mexw64 is an x86-64 Windows DLL" \
      bash -c "x86_64-w64-mingw32-objdump -f '$pe' | grep -q 'file format pei-x86-64' && x86_64-w64-mingw32-objdump -p '$pe' | grep -Eq '^[[:space:]]+DLL\$'"
    exports=$(pe_exports x86_64-w64-mingw32-objdump "$pe" | tr ' ' '\n' | sort | tr '\n' ' ')
    check "$name.mexw64 exports exactly mexFunction and mexfilerequiredapiversion (got: $exports)" \
      same "$exports" "mexFunction mexfilerequiredapiversion "
    imports=$(x86_64-w64-mingw32-objdump -p "$pe" | sed -n 's/.*DLL Name: //p' | sort | tr '\n' ' ')
    check "$name.mexw64 imports only the host's and the system's libraries (got: $imports)" \
      bash -c "! echo '$imports' | tr ' ' '\n' | grep -v '^\$' | grep -Eivq '^(libmx\.dll|libmex\.dll|libmat\.dll|kernel32\.dll|msvcrt\.dll|api-ms-win-crt-[a-z0-9-]+\.dll)\$'"
    check "$name.mexw64 computes without x87" no_x87 x86_64-w64-mingw32-objdump "$pe"

    local bundle arch minos
    for bundle in "$matlab/$name.mexmaci64" "$matlab/$name.mexmaca64"; do
      arch=X86_64
      [ "${bundle##*.}" = mexmaca64 ] && arch=ARM64
      check "$(basename "$bundle") is a $arch Mach-O bundle" \
        bash -c "'$llvm_objdump' --macho --private-header '$bundle' | grep -Eq 'MH_MAGIC_64 +$arch .*BUNDLE'"
      exports=$("$llvm_objdump" --macho --exports-trie "$bundle" | awk '/^0x/ {print $2}' | sort | tr '\n' ' ')
      check "$(basename "$bundle") exports exactly _mexFunction and _mexfilerequiredapiversion (got: $exports)" \
        same "$exports" "_mexFunction _mexfilerequiredapiversion "
      needed=$(macho_dylibs "$bundle" | tr '\n' ' ')
      check "$(basename "$bundle") loads the host's libraries by @rpath at version 0.0.0, and the system (got: $needed)" \
        same "$needed" "@rpath/libmx.dylib (compatibility version 0.0.0, current version 0.0.0) @rpath/libmex.dylib (compatibility version 0.0.0, current version 0.0.0) /usr/lib/libSystem.B.dylib (compatibility version 1.0.0, current version 1.0.0) "
      minos=$("$llvm_objdump" --macho --private-headers "$bundle" | sed -n 's/^ *minos //p')
      check "$(basename "$bundle") runs on macOS 11.0 and later (minos: ${minos:-none})" \
        bash -c "[ -n '$minos' ] && [ \"\$(printf '%s\n' '$minos' 11.0 | sort -V | tail -n 1)\" = 11.0 ]"
    done
    check "$name.mexmaci64 computes without x87" no_x87 "$llvm_objdump" "$matlab/$name.mexmaci64"
    check "$name.mexmaci64 has its eight-lane instructions inline, not called" \
      no_wide_lane_calls "$llvm_objdump" "$matlab/$name.mexmaci64"
    check "$name.mexmaca64 carries an ad-hoc signature whose page hashes match the file" \
      python3 "$(dirname "$0")/check_code_signature.py" "$matlab/$name.mexmaca64"
  done
}

$legacy && legacy_checks
current_checks
echo "structure checks: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
