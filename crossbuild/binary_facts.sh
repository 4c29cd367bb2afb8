# What the file checks read from a built module's own bytes, sourced by
# check_structure.sh and check_conformance.sh: readelf and objdump for ELF
# and PE files, llvm-objdump for Mach-O.
crossbuild_dir=$(dirname "${BASH_SOURCE[0]}")
manifest() { sed -n "s/^$1 = //p" "$crossbuild_dir/../modules.mk"; }
same() { [ "$1" = "$2" ]; }
llvm_objdump=$(bash "$crossbuild_dir/../scripts/llvm_tool.sh" llvm-objdump)

no_x87() {  # objdump binary, file: no x87 arithmetic, comparison or conversion
  # (the 32-bit calling convention still returns a double in st(0): fld/fstp)
  none_in_disassembly "$1" "$2" '\s(fild|fist|fistp|fisttp|fadd|fsub|fsubr|fmul|fdiv|fdivr|faddp|fmulp|fdivp|fdivrp|fsubp|fsubrp|fsqrt|fabs|fchs|fucom|fucomi|fucomip|fcom|fcomi|fcomip|frndint|fprem)[a-z]*\s'
}

no_wide_lane_calls() {  # objdump binary, file: no call to an eight-lane instruction's function
  # (clang makes one where that function's target differs from its caller's)
  none_in_disassembly "$1" "$2" '\scall.*(orderedAddLanes|orderedMulLanes|keepLarger|keepSmaller|sqrtInLanes)ERDv8_d|\scall.*LaneMasksILi8EE'
}

none_in_disassembly() {  # objdump binary, file, pattern: no line of the disassembly matches
  # (the whole listing taken first: piped into grep -q, which stops at the
  # first match, the disassembler's broken pipe under pipefail would turn
  # the match into a pass)
  local listing
  listing=$("$1" -d --no-show-raw-insn "$2") || return 1
  ! grep -Eq "$3" <<< "$listing"
}

# ---- ELF ----
elf_is() {  # file, class, machine: a shared object of that class and machine
  readelf -h "$1" | grep -q "Class:.*$2" && readelf -h "$1" | grep -q "Machine:.*$3" && readelf -h "$1" | grep -q 'Type:.*DYN'
}
elf_needed() {  # file: the libraries it names, sorted
  readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' '
}
elf_exports() {  # file: the symbols it defines for others, with their versions, sorted
  # (less the symbol of each version node, which the node's definition makes)
  readelf --dyn-syms -W "$1" | awk '$7 != "UND" && $7 != "ABS" && ($5 == "GLOBAL" || $5 == "WEAK") {print $8}' \
    | sort | tr '\n' ' '
}
elf_version_definitions() {  # file: the version nodes it defines, less the file's own base entry
  readelf -V -W "$1" | sed -n '/.gnu.version_d/,/^$/p' | sed -n 's/.*Flags: none.*Name: \([^ ]*\).*/\1/p' | sort | tr '\n' ' '
}
elf_imports() {  # file: its undefined symbols, with any version, one a line
  readelf --dyn-syms -W "$1" | awk '$7 == "UND" && $8 != "" {print $8}'
}

# ---- PE ----
# A Windows DLL's exported names, in table order. The name is the last field
# of each row, whatever columns a binutils version puts before it (an index,
# the ordinal, a hint).
pe_exports() {  # objdump binary, file
  "$1" -p "$2" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | grep -E '^[[:space:]]+\[' | awk '{print $NF}' | tr '\n' ' '
}
pe_imports() {  # objdump binary, file: "library name" a line, for every name it imports
  # (the name is the last field of each row, whatever columns a binutils
  # version puts before it)
  "$1" -p "$2" | awk '/DLL Name:/ {library = $3} /^\t[0-9a-f]+[ \t]/ && library != "" {print library, $NF}'
}

# ---- Mach-O ----
macho_imports() {  # file: "library symbol" a line, for every symbol it binds
  "$llvm_objdump" --macho --bind --lazy-bind --weak-bind "$1" | awk 'NF >= 5 && $1 ~ /^__/ {print $(NF-1), $NF}'
}
macho_dylibs() {  # file: the libraries it loads with their versions, one a line
  "$llvm_objdump" --macho --dylibs-used "$1" | tail -n +2 | sed 's/^[[:space:]]*//'
}
