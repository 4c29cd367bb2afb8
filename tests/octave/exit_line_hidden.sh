#!/bin/bash
# scripts/run_octave.sh, which make demo and make bench run Octave through,
# hides Octave 7.3's one known exit line and nothing else: a script that
# prints that line itself, a line that only begins like it, a line of its
# own on standard error and one on standard output, then exits with 3.
# Prints a line per failed check and "N passed, M failed".
# Usage: exit_line_hidden.sh
set -uo pipefail
source "$(dirname "$0")/../../scripts/checks.sh"
runner=$(realpath "$(dirname "$0")/../../scripts/run_octave.sh")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
exit_line='error: ignoring const execution_exception& while preparing to exit'
(cd "$scratch" && bash "$runner" --no-gui --norc --quiet --eval \
  "disp ('result line'); fputs (stderr, ['$exit_line' \"\\n\" '$exit_line, and more' \"\\n\" 'warning: kept' \"\\n\"]); exit (3)" \
  > "$scratch/out" 2> "$scratch/err")
status=$?
check "Octave's exit status comes through (got $status)" [ "$status" -eq 3 ]
check "its output comes through" grep -qx 'result line' "$scratch/out"
check "a line of its own on standard error comes through" grep -qx 'warning: kept' "$scratch/err"
check "a line that only begins like the exit line comes through" grep -qxF "$exit_line, and more" "$scratch/err"
check "the exit line itself is not shown" bash -c '! grep -qxF "$1" "$2" "$3"' sh "$exit_line" "$scratch/out" "$scratch/err"
echo "exit line: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
