#!/usr/bin/env python3
"""Reads from a module's machine code the two words its
mexfilerequiredapiversion stores: the release that built it (through its
first argument) and the interface it asks for (through its second). Works on
the four current-interface files (x86-64 ELF, PE and Mach-O, arm64 Mach-O)
through llvm-objdump's disassembly of the function, which must store two
constants and nothing else.

Usage: interface_words.py LLVM_OBJDUMP MODULE
Prints "release 0x2017b interface 0x07300000"; exits 1 when it cannot tell.
"""
import re
import subprocess
import sys

# The registers that carry the first two pointer arguments.
ARGUMENTS = {
    "sysv": ("%rdi", "%rsi"),
    "windows": ("%rcx", "%rdx"),
    "arm64": ("x0", "x1"),
}


def disassembly(objdump, module):
    name = "mexfilerequiredapiversion"
    if module.endswith((".mexmaci64", ".mexmaca64")):
        name = "_" + name
    out = subprocess.run([objdump, "-d", "--no-show-raw-insn", f"--disassemble-symbols={name}", module],
                         check=True, capture_output=True, text=True).stdout
    # Each instruction without its address and the comment after it (#, ##,
    # // or ;, by LLVM release and processor).
    return [re.sub(r"\s+(#+|//|;)\s.*$", "", line.split(":", 1)[1]).strip()
            for line in out.splitlines() if re.match(r"^\s*[0-9a-f]+:", line)]


def number(text):
    return int(text, 0)


def stored_words(lines, convention):
    """The constant stored through each argument register."""
    stored = {}
    registers = {}
    for line in lines:
        x86 = re.match(r"movl\s+\$(-?(?:0x)?[0-9a-f]+),\s*\((%r[a-z0-9]+)\)$", line)
        move = re.match(r"mov\s+(w\d+),\s*#(-?(?:0x)?[0-9a-f]+)$", line)
        keep = re.match(r"movk\s+(w\d+),\s*#((?:0x)?[0-9a-f]+),\s*lsl\s*#(\d+)$", line)
        store = re.match(r"str\s+(w\d+),\s*\[(x\d+)\]$", line)
        if x86:
            stored[x86.group(2)] = number(x86.group(1)) & 0xFFFFFFFF
        elif move:
            registers[move.group(1)] = number(move.group(2)) & 0xFFFFFFFF
        elif keep:
            shift = int(keep.group(3))
            old = registers.get(keep.group(1), 0) & ~(0xFFFF << shift)
            registers[keep.group(1)] = (old | (number(keep.group(2)) << shift)) & 0xFFFFFFFF
        elif store:
            stored[store.group(2)] = registers.get(store.group(1))
    first, second = ARGUMENTS[convention]
    return stored.get(first), stored.get(second)


def main():
    objdump, module = sys.argv[1], sys.argv[2]
    if module.endswith(".mexmaca64"):
        convention = "arm64"
    elif module.endswith(".mexw64"):
        convention = "windows"
    else:
        convention = "sysv"
    release, interface = stored_words(disassembly(objdump, module), convention)
    if release is None or interface is None:
        print(f"{module}: mexfilerequiredapiversion stores no constant through its arguments")
        sys.exit(1)
    print(f"release {release:#x} interface {interface:#010x}")


if __name__ == "__main__":
    main()
