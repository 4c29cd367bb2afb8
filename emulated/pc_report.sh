# The report of a job run in one of the tests' emulated PCs, read from the
# PC's console (sourced by their pc.sh). The guest ends its console with
# "CONETOOLS-PC exit N" once the job ran; other "CONETOOLS-PC ..." lines say
# what stopped it before.
#   pc_report CONSOLE SECONDS KERNEL_LINES
# prints the console less the report's lines and the kernel's lines that
# match the grep pattern KERNEL_LINES, then the report's other lines, and
# returns N. Without an exit line it says so (SECONDS: the time the PC was
# given) with the console's last lines, on stderr, and returns 124.
pc_report() {
  local console=$1 seconds=$2 kernel_lines=$3 status
  printf '%s\n' "$console" | grep -av -e "^CONETOOLS-PC " -e "$kernel_lines" || true
  printf '%s\n' "$console" | grep -a "^CONETOOLS-PC " | grep -av "^CONETOOLS-PC exit" || true
  status=$(printf '%s\n' "$console" | sed -n 's/^CONETOOLS-PC exit \([0-9]*\).*/\1/p' | tail -n 1)
  if [ -z "$status" ]; then
    echo "pc.sh: the emulated PC gave no report (did not boot, or timed out after $seconds s); its last lines:" >&2
    printf '%s\n' "$console" | tail -n 20 >&2
    return 124
  fi
  return "$status"
}
