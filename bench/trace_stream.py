#!/usr/bin/env python3
"""The instructions an emulated program ran between two calls of traceMark,
in the order it ran them, as bytes for a disassembler: one instruction a
line. Reads the log of qemu-user's -d in_asm,exec,nochain (each translated
block's instructions, then each block as it runs): a 64-bit ARM
instruction is logged as one 32-bit word, an x86 one as its bytes.
Usage: trace_stream.py LOG MARK_ADDRESS > STREAM"""
import re
import sys

log, mark = sys.argv[1], int(sys.argv[2], 16)
blocks = {}   # a block's first address: its instructions, as logged
runs = []     # the blocks in the order they ran
current = None
instruction = re.compile(r'^0x([0-9a-f]+):\s+((?:[0-9a-f]{2} )+|[0-9a-f]{8}\s)')
ran = re.compile(r'^Trace \d+: 0x[0-9a-f]+ \[[0-9a-f]+/([0-9a-f]+)/')
with open(log) as lines:
    for line in lines:
        if line.startswith('IN:'):
            current = None
            continue
        found = instruction.match(line)
        if found:
            address, word = int(found.group(1), 16), found.group(2).split()
            if current is None:
                current = address
                blocks[current] = []
            blocks[current].append(word)
            continue
        found = ran.match(line)
        if found:
            current = None
            runs.append(int(found.group(1), 16))
marks = [i for i, address in enumerate(runs) if address == mark]
if len(marks) < 2:
    sys.exit('trace_stream.py: traceMark ran %d times, not twice' % len(marks))
count = 0
for address in runs[marks[0] + 1:marks[1]]:
    for word in blocks[address]:
        if len(word[0]) == 2:  # x86: the bytes in order
            print(' '.join('0x' + byte for byte in word))
        else:  # a little-endian 32-bit word
            value = int(word[0], 16)
            print(' '.join('0x%02x' % ((value >> (8 * b)) & 0xff) for b in range(4)))
        count += 1
print('trace_stream.py: %d instructions' % count, file=sys.stderr)
