#!/bin/bash
# Every build compiles exactly what modules.mk lists: each build says what it
# compiles each module from (and with which numeric flags), and this compares
# that with the manifest, read here on its own. Prints a line per build and a
# closing "N passed, M failed".
# Usage: check_builds.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src=$(realpath "$1")
build=$(realpath "$2")
manifest() { sed -n "s/^$1 = //p" "$src/modules.mk"; }
words() { tr ' ' '\n' | sed '/^$/d' | sort | tr '\n' ' '; }

passed=0
failed=0
# compare NAME EXPECTED ACTUAL: both as "module: files" and "flags: ..." lines.
compare() {
  local expected actual
  expected=$(printf '%s\n' "$2" | while IFS=: read -r key rest; do echo "$key: $(echo "$rest" | words)"; done)
  actual=$(printf '%s\n' "$3" | while IFS=: read -r key rest; do echo "$key: $(echo "$rest" | words)"; done)
  if [ "$expected" = "$actual" ]; then
    passed=$((passed + 1))
    echo "ok   $1 builds what modules.mk lists"
  else
    failed=$((failed + 1))
    echo "FAIL $1 differs from modules.mk:"
    diff <(echo "$expected") <(echo "$actual") | sed 's/^/     /'
  fi
}
# What a build with the given adapter should compile, by the manifest.
expected() {  # adapter variable name (or "" for none), flags
  local module
  for module in $(manifest MODULES); do
    echo "$module: $(manifest "${module}_ENTRY") $(manifest "${module}_KERNEL") $(manifest HOST_SOURCES) ${1:+$(manifest "$1")}"
  done
  echo "flags: $2"
}

# What the CMake targets compile: the kernel library (every module's
# kernels), and per module its entry and host code (with the Octave adapter
# for the Octave target; with all kernels for the fuzz target).
cmake_expected() {
  local module all_kernels=""
  for module in $(manifest MODULES); do
    all_kernels="$all_kernels $(manifest "${module}_KERNEL")"
  done
  # A source that two modules share is compiled once.
  all_kernels=$(echo "$all_kernels" | tr ' ' '\n' | sed '/^$/d' | sort -u | tr '\n' ' ')
  echo "kernels: $all_kernels"
  for module in $(manifest MODULES); do
    echo "native $module: $(manifest "${module}_ENTRY") $(manifest HOST_SOURCES)"
    grep -q "^octave $module:" "$build/manifest/cmake.txt" &&
      echo "octave $module: $(manifest "${module}_ENTRY") $(manifest HOST_SOURCES) $(manifest OCTAVE_ADAPTER)"
    grep -q "^fuzz $module:" "$build/manifest/cmake.txt" &&
      echo "fuzz $module: $(manifest "${module}_ENTRY") $(manifest HOST_SOURCES) $all_kernels"
  done
  echo "flags: $1"
}

numeric=$(manifest NUMERIC_FLAGS)
compare "CMake" "$(cmake_expected "$numeric")" "$(cat "$build/manifest/cmake.txt")"
# The cross-builds: the legacy ones with the direct adapter, the
# current-interface ones with the interface query as well.
crossbuild_expected() {
  local module
  expected DIRECT_ADAPTER "-O2 $(manifest X86_FLAGS) $numeric" | grep -v '^flags:'
  for module in $(manifest MODULES); do
    echo "current $module: $(manifest "${module}_ENTRY") $(manifest "${module}_KERNEL") $(manifest HOST_SOURCES) $(manifest DIRECT_ADAPTER) $(manifest API_VERSION_SOURCE)"
  done
  echo "flags: -O2 $(manifest X86_FLAGS) $numeric"
}
compare "crossbuild/build.sh" "$(crossbuild_expected)" \
        "$(bash "$src/crossbuild/build.sh" --print-manifest "$src")"
# The package compiles on the user's machine: on every x86 processor with the
# cross-builds' SSE2 flags, elsewhere with the numeric flags alone.
for machine in x86_64-linux-gnu i686-linux-gnu aarch64-linux-gnu arm-linux-gnueabihf powerpc64le-linux-gnu s390x-linux-gnu; do
  case $machine in
    i686-* | x86_64-*) flags="$numeric $(manifest X86_FLAGS)" ;;
    *) flags=$numeric ;;
  esac
  compare "package/src.mk for $machine" "$(expected OCTAVE_ADAPTER "$flags")" \
          "$(cd "$src" && make -s -f package/src.mk MACHINE=$machine print-manifest)"
done
# What this machine's compiler says it builds for, as the package asks it.
here_flags=$numeric
case $(uname -m) in i?86 | x86_64) here_flags="$numeric $(manifest X86_FLAGS)" ;; esac
compare "package/src.mk here" "$(expected OCTAVE_ADAPTER "$here_flags")" \
        "$(cd "$src" && make -s -f package/src.mk print-manifest)"
if command -v octave-cli >/dev/null; then
  compare "build_modules.m" "$(expected OCTAVE_ADAPTER "$numeric")" \
          "$(cd "$src" && octave-cli --no-gui --norc --quiet --eval 'build_modules ("--print-manifest");' 2>/dev/null)"
fi
echo "manifest: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
