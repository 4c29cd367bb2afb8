#!/bin/bash
# Runs octave-cli with the given arguments for a user (make demo, make bench),
# showing everything it prints but the one line Octave 7.3 may print at
# random as it exits, after the work is done:
#   error: ignoring const execution_exception& while preparing to exit
# That line, whole, is the only one left out; Octave's exit status stays.
# Usage: run_octave.sh ARGUMENT...
set -u
exit_line='error: ignoring const execution_exception& while preparing to exit'
# Octave's standard error passes through the filter, its output does not.
exec 3>&1
octave-cli "$@" 2>&1 1>&3 3>&- | { grep --line-buffered -vxF -- "$exit_line" >&2 || true; }
exit "${PIPESTATUS[0]}"
