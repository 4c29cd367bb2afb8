#!/bin/bash
# Runs the self-test that ships in build/matlab on the Octave modules. It runs
# from a scratch copy, since build/matlab's help texts (boxclamp.m, ...) would
# shadow the modules on Octave's path.
# Usage: selftest_in_octave.sh MATLAB_DIR OCTAVE_MODULE_DIR SCRATCH_DIR
set -euo pipefail
rm -rf "$3"
mkdir -p "$3"
cp "$1/conetools_selftest.m" "$1/conetools_cases.txt" "$3/"
exec octave-cli --no-gui --norc --quiet --eval "addpath('$2'); addpath('$3'); conetools_selftest();"
