# Counting checks for the bash test scripts, sourced: check runs a command
# quietly and counts it as passed or failed, printing the failed ones.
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
