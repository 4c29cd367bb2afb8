#!/bin/bash
# Runs the Windows case runner on the .mexw32 builds under wine, inside the
# emulated 32-bit PC (emulated/i386_pc/pc.sh): the runner, the stand-in host's DLLs,
# the modules and the case files go to the PC as one job; the runner's exit
# code comes back. A PC that does not boot or report fails the run.
# Usage: run_win32.sh BUILD_DIR CASES...
set -euo pipefail
dir=$1/win32
shift
job=$(mktemp -d)
trap 'rm -rf "$job"' EXIT
cp "$dir"/case_runner.exe "$dir"/libmx.dll "$dir"/libmex.dll "$dir"/libmat.dll "$dir"/*.mexw32 "$job/"
cases=()
for file in "$@"; do
  cp "$file" "$job/"
  cases+=("$(basename "$file")")
done
# Wine writes a program's output to the PC's console only through a file or
# pipe, so the runner's report goes through a file.
cat > "$job/run.sh" <<JOB
#!/bin/sh
"\$WINE" ./case_runner.exe . .mexw32 ${cases[*]} > runner.log 2>&1
status=\$?
cat runner.log
exit \$status
JOB
exec bash "$(dirname "$0")/../emulated/i386_pc/pc.sh" run "$job"
