#!/bin/bash
# Prints the path of an LLVM tool by what is installed: the plain name on
# PATH, else the newest versioned one (NAME-19, NAME-14, ...), else the newest
# in /usr/lib/llvm-*/bin. Usage: llvm_tool.sh NAME
set -euo pipefail
name=$1
if command -v "$name" >/dev/null; then
  command -v "$name"
  exit 0
fi
candidate=$(compgen -c "$name-" | grep -E "^$name-[0-9]+$" | sort -t- -k2 -n -r | head -n 1 || true)
if [ -n "$candidate" ]; then
  command -v "$candidate"
  exit 0
fi
candidate=$(ls -d /usr/lib/llvm-*/bin/"$name" 2>/dev/null | sort -V | tail -n 1 || true)
if [ -n "$candidate" ]; then
  echo "$candidate"
  exit 0
fi
echo "llvm_tool: no $name installed (Debian's lld and llvm packages provide it)" >&2
exit 1
