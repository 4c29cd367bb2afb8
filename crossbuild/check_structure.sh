#!/bin/bash
# Checks what each cross-built deliverable exports, imports and is built for, and
# that no x87 instruction computes in the x86 builds. Prints one line per
# check and a closing "N passed, M failed".
# Usage: check_structure.sh DIST_DIR
set -uo pipefail
dist=$1
passed=0
failed=0
check() {  # description, command...
  local description=$1
  shift
  if "$@" >/dev/null 2>&1; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL $description"
  fi
}
same() { [ "$1" = "$2" ]; }
no_x87() {  # objdump binary, file: no x87 arithmetic, comparison or conversion
  # (the 32-bit calling convention still returns a double in st(0): fld/fstp)
  ! "$1" -d --no-show-raw-insn "$2" | grep -Eq '\s(fild|fist|fistp|fisttp|fadd|fsub|fsubr|fmul|fdiv|fdivr|faddp|fmulp|fdivp|fdivrp|fsubp|fsubrp|fsqrt|fabs|fchs|fucom|fucomi|fucomip|fcom|fcomi|fcomip|frndint|fprem)[a-z]*\s'
}

for name in boxclamp ballshrink; do
  elf=$dist/$name.mexglx
  check "$name.mexglx is a 32-bit x86 ELF shared object" \
    bash -c "readelf -h '$elf' | grep -q 'Class:.*ELF32' && readelf -h '$elf' | grep -q 'Machine:.*80386' && readelf -h '$elf' | grep -q 'Type:.*DYN'"
  exports=$(readelf --dyn-syms -W "$elf" | awk '$7 != "UND" && $5 != "LOCAL" && $8 != "" && $8 != "MEX" && $8 != "Name" {print $8}' | sort | tr '\n' ' ')
  check "$name.mexglx exports exactly mexFunction and mexVersion in node MEX (got: $exports)" \
    same "$exports" "mexFunction@@MEX mexVersion@@MEX "
  needed=$(readelf -d "$elf" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
  expected="libmat.so libmex.so libmx.so "
  [ "$name" = ballshrink ] && expected="libm.so.6 libmat.so libmex.so libmx.so "
  check "$name.mexglx links the host libraries (got: $needed)" same "$needed" "$expected"
  check "$name.mexglx computes without x87" no_x87 objdump "$elf"

  pe=$dist/$name.mexw32
  check "$name.mexw32 is a 32-bit x86 Windows DLL" \
    bash -c "i686-w64-mingw32-objdump -f '$pe' | grep -q 'file format pei-i386' && i686-w64-mingw32-objdump -p '$pe' | grep -Eq '^[[:space:]]+DLL$'"
  # The name is the last field of each row, whatever columns a binutils
  # version puts before it (an index, the ordinal, a hint).
  exports=$(i686-w64-mingw32-objdump -p "$pe" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' \
            | grep -E '^[[:space:]]+\[' | awk '{print $NF}' | tr '\n' ' ')
  ordinal=$(i686-w64-mingw32-objdump -p "$pe" | sed -n 's/^Ordinal Base[^0-9]*\([0-9]*\)/\1/p')
  check "$name.mexw32 exports only _mexFunction, ordinal 1 (got: $exports, base $ordinal)" \
    same "$exports/$ordinal" "_mexFunction /1"
  imports=$(i686-w64-mingw32-objdump -p "$pe" | sed -n 's/.*DLL Name: //p' | sort | tr '\n' ' ')
  check "$name.mexw32 imports from the host libraries only (got: $imports)" same "$imports" "libmex.dll libmx.dll "
  check "$name.mexw32 computes without x87" no_x87 i686-w64-mingw32-objdump "$pe"
done

macho=$dist/pairstash.mexmaci64
llvm_objdump=$(bash "$(dirname "$0")/../scripts/llvm_tool.sh" llvm-objdump)
check "pairstash.mexmaci64 is an x86-64 Mach-O bundle" \
  bash -c "'$llvm_objdump' --macho --private-header '$macho' | grep -Eq 'X86_64.*BUNDLE'"
exports=$("$llvm_objdump" --macho --exports-trie "$macho" | awk '/^0x/ {print $2}' | tr '\n' ' ')
check "pairstash.mexmaci64 exports only _mexFunction (got: $exports)" same "$exports" "_mexFunction "
dylibs=$("$llvm_objdump" --macho --dylibs-used "$macho" | tail -n +2 | awk '{print $1}' | tr '\n' ' ')
check "pairstash.mexmaci64 loads the host libraries beside it (got: $dylibs)" same "$dylibs" \
  "@loader_path/libmx.dylib @loader_path/libmex.dylib @loader_path/libmat.dylib /usr/lib/libSystem.B.dylib "

echo "structure checks: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
